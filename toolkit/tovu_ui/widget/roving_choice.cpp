/*
 * Settles which item of a group this frame's input picks. index_picked_by runs key_pick through
 * decide_in_frame, under an id mixed from the group, and looks at clicks only when no key picked.
 * key_pick finds the focused item, turns the pressed keys into RovingKeys, lets roving_step work
 * out the new index, then claims the keys and moves focus.
 */
#include "tovu_ui/widget/roving_choice.h"

#include <algorithm>
#include <vector>

#include "tovu_ui/widget/frame_decision.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget {

using tovu_core::input::Key;

void claim_key(const ui::Ui& ui, NamedKey key) {
  edit_state(ui.context, "a choice's keys",
             [&](StateEdit s) { s.claim_key(Key::from_named(key)); });
}

std::optional<std::size_t> roving_step(std::size_t focused, std::size_t n, RovingKeys keys) {
  if (n == 0 || focused >= n) return std::nullopt;
  if (keys.next) return focused + 1 == n ? 0 : focused + 1;
  // Adding n first keeps the unsigned subtraction from going below zero: with n 4, focused 0 gives
  // (4 + 0 - 1) % 4 = 3.
  if (keys.previous) return (n + focused - 1) % n;
  if (keys.home) return 0;
  if (keys.end) return n - 1;
  return std::nullopt;
}

namespace {

// Holds views, not keys, so the arrays behind them must outlive it, as the constexpr ones below
// do.
struct GroupKeys {
  std::span<const NamedKey> previous;
  std::span<const NamedKey> next;
};

constexpr NamedKey kPreviousBoth[] = {NamedKey::ArrowUp, NamedKey::ArrowLeft};
constexpr NamedKey kNextBoth[] = {NamedKey::ArrowDown, NamedKey::ArrowRight};
constexpr NamedKey kPreviousRow[] = {NamedKey::ArrowLeft};
constexpr NamedKey kNextRow[] = {NamedKey::ArrowRight};

std::optional<std::size_t> key_pick(const ui::Ui& ui, std::span<const Id> items,
                                    bool horizontal_keys_only) {
  std::optional<Id> focused =
      read_state(ui.context, "a choice's keys", [](StateView s) { return s.focused(); });
  if (!focused) return std::nullopt;
  auto at = std::find(items.begin(), items.end(), *focused);
  // With focus outside the group the function leaves before claiming, so the keys stay free for
  // other widgets.
  if (at == items.end()) return std::nullopt;

  const GroupKeys group = horizontal_keys_only ? GroupKeys{kPreviousRow, kNextRow}
                                               : GroupKeys{kPreviousBoth, kNextBoth};
  auto any_held = [&](std::span<const NamedKey> keys) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](NamedKey k) { return ui.key_pressed_or_repeated(k); });
  };
  RovingKeys keys;
  keys.next = any_held(group.next);
  keys.previous = any_held(group.previous);
  // Home and End skip key repeat, as a repeat would only land on the same item again.
  keys.home = ui.key_pressed(NamedKey::Home);
  keys.end = ui.key_pressed(NamedKey::End);
  std::optional<std::size_t> picked =
      roving_step(static_cast<std::size_t>(at - items.begin()), items.size(), keys);
  if (!picked) return std::nullopt;

  // The whole key set is claimed, not just the pressed key, and only after the tests above have
  // read it.
  for (NamedKey k : group.previous) claim_key(ui, k);
  for (NamedKey k : group.next) claim_key(ui, k);
  claim_key(ui, NamedKey::Home);
  claim_key(ui, NamedKey::End);
  edit_state(ui.context, "a choice's keys", [](StateEdit s) { s.set_focus_visible(true); });
  ui.request_focus(items[*picked]);
  return picked;
}

}  // namespace

Decided<std::optional<std::size_t>> index_picked_by(const ui::Ui& ui, Id group,
                                                    std::span<const Id> items,
                                                    bool horizontal_keys_only) {
  Decided<std::optional<std::size_t>> by_key = decide_in_frame<std::optional<std::size_t>>(
      ui, key_mix(group, "roving choice"),
      [&] { return key_pick(ui, items, horizontal_keys_only); });
  if (by_key.value) return by_key;
  // Testing before the decrement lets the unsigned index reach 0 and stop; if items 1 and 3 were
  // both clicked, 3 is returned.
  for (std::size_t i = items.size(); i-- > 0;) {
    if (ui.is_clicked(items[i])) return {i, false};
  }
  return {std::nullopt, false};
}

}  // namespace tovu_ui::widget
