/*
 * Turns one frame's key presses on an open list into an OpenKeys result. open_list_keys works on a
 * local highlight, applies movement first and Enter after it, then hands the final highlight to
 * type_to_jump unless a search field takes the typing. The list's highlight is not stored here;
 * the caller reads it from the result, while the type-ahead prefix and its time go into
 * ChoiceMemory.
 */
#include "tovu_ui/widget/dropdown/keys.h"

#include <algorithm>
#include <string>

#include "tovu_ui/widget/dropdown/navigation.h"
#include "tovu_ui/widget/frame_decision.h"
#include "tovu_ui/widget/roving_choice.h"

namespace tovu_ui::widget::dropdown {

namespace {

// Claims the key when this frame has it.
bool take(const ui::Ui& ui, NamedKey key, bool repeats) {
  const bool down = repeats ? ui.key_pressed_or_repeated(key) : ui.key_pressed(key);
  if (down) claim_key(ui, key);
  return down;
}

}  // namespace

OpenKeys open_list_keys(const ui::Ui& ui, const ListKeysInput& in) {
  return decide_once_per_frame<OpenKeys>(ui, key_mix(in.state, "list keys"), [&] {
    OpenKeys out;
    const std::size_t v = in.visible.size();
    const std::size_t last = v > 0 ? v - 1 : 0;
    std::size_t h = std::min(in.highlight, last);
    auto move_to = [&](std::size_t to) {
      if (v == 0) return;
      h = to;
      out.moved = true;
    };
    if (take(ui, NamedKey::ArrowDown, true)) move_to(std::min(last, h + 1));
    if (take(ui, NamedKey::ArrowUp, true)) move_to(h > 0 ? h - 1 : 0);
    if (take(ui, NamedKey::PageDown, true)) move_to(std::min(last, h + in.page));
    // Comparing first keeps the unsigned subtraction from wrapping: with a page of 8, position 5
    // goes to 0 and position 11 to 3.
    if (take(ui, NamedKey::PageUp, true)) move_to(h > in.page ? h - in.page : 0);
    // A search field keeps Home and End for its caret.
    if (!in.searchable) {
      if (take(ui, NamedKey::Home, true)) move_to(0);
      if (take(ui, NamedKey::End, true)) move_to(last);
    }
    // take comes first in the condition so that Enter is claimed even when nothing is visible.
    if (take(ui, NamedKey::Enter, false) && v > 0) {
      out.chosen = true;
      out.chosen_option = in.visible.option_at(h);
    }
    // This must precede type_to_jump, which may replace the highlight with its match.
    out.highlight = h;
    if (!in.searchable) type_to_jump(ui, in, h, out);
    return out;
  });
}

void type_to_jump(const ui::Ui& ui, const ListKeysInput& in, std::size_t highlight,
                  OpenKeys& out) {
  const std::size_t v = in.visible.size();
  const std::string typed =
      ui.with_input([](const tovu_core::input::InputState& input) { return printable_text(input.text); });
  const Duration now = ui.time();
  const std::string prefix = ui.memory<ChoiceMemory>(in.state, [&](ChoiceMemory& m) {
    return extended_type_ahead(m.type_ahead, m.last_type_ahead_key, now, typed);
  });

  // A prefix longer than the typed text continues a stored one: after "n", a space gives "n ", so
  // Space is left unclaimed and joins the search.
  if (prefix.size() <= typed.size() && take(ui, NamedKey::Space, false)) {
    if (v > 0) {
      out.chosen = true;
      out.chosen_option = in.visible.option_at(highlight);
    }
    return;
  }
  if (typed.empty()) return;
  // Frames without typing return above, so they do not extend the time window.
  ui.memory<ChoiceMemory>(in.state, [&](ChoiceMemory& m) {
    m.type_ahead = prefix;
    m.last_type_ahead_key = now;
  });
  const PositionLabel by_position = [&](std::size_t p) { return in.label(in.visible.option_at(p)); };
  if (std::optional<std::size_t> p = type_ahead_target(v, highlight, prefix, by_position)) {
    out.moved = true;
    out.highlight = *p;
  }
}

}  // namespace tovu_ui::widget::dropdown
