/*
 * Decides what a key press does in a menu without changing anything: step() takes the items, the
 * focused id and the keys, and returns a move, open, close or switch for the caller to carry out.
 * Typed characters and labels are reduced to mnemonics by the same lower-casing, so that they
 * compare equal.
 */
#include "tovu_ui/widget/menu/keys.h"

#include "common/unicode_case.h"
#include "common/utf8.h"
#include "tovu_text/unicode/properties.h"

namespace tovu_ui::widget::menu::keys {

namespace {

using Kind = MenuStep::Kind;

MenuStep move_to(std::span<const ItemInfo> items, std::optional<std::size_t> i) {
  if (!i) return {};
  return {Kind::Move, items[*i].id, {}};
}

// The first usable item k = 1..n steps from `from` (forwards or backwards), wrapping; `also`
// narrows the search.
template <class Also>
std::optional<std::size_t> search(std::span<const ItemInfo> items, std::size_t from, bool forward,
                                  Also&& also) {
  const std::size_t n = items.size();
  for (std::size_t k = 1; k <= n; ++k) {
    // With 4 items, two steps back from 1 is (1 + 4 - 2) % 4 = 3. At k = n the search is back at
    // `from`, so a lone usable item finds itself; with no items the loop never divides by n.
    std::size_t i = forward ? (from + k) % n : (from + n - k % n) % n;
    if (items[i].enabled && also(items[i])) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> first_usable(std::span<const ItemInfo> items) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].enabled) return i;
  return std::nullopt;
}

std::optional<std::size_t> last_usable(std::span<const ItemInfo> items) {
  // Tests before decrementing, so the unsigned index ends cleanly at 0 and an empty list is
  // skipped.
  for (std::size_t i = items.size(); i-- > 0;)
    if (items[i].enabled) return i;
  return std::nullopt;
}

constexpr auto kAny = [](const ItemInfo&) { return true; };

}  // namespace

MenuStep step(std::span<const ItemInfo> items, std::optional<Id> focused, const MenuKeys& keys,
              bool is_submenu, bool in_bar) {
  std::optional<std::size_t> current;
  if (focused) {
    for (std::size_t i = 0; i < items.size() && !current; ++i)
      if (items[i].id == *focused) current = i;
    // Focus elsewhere: the keys belong to someone else.
    if (!current) return {};
  }
  // The tests run in order and the first key that applies decides. With nothing focused, down
  // enters at the first usable item and up at the last.
  if (keys.down)
    return move_to(items, current ? search(items, *current, true, kAny) : first_usable(items));
  if (keys.up)
    return move_to(items, current ? search(items, *current, false, kAny) : last_usable(items));
  if (keys.home) return move_to(items, first_usable(items));
  if (keys.end) return move_to(items, last_usable(items));
  if (!current) return {};
  const ItemInfo& item = items[*current];
  if (keys.right) {
    // A disabled submenu item does not open; in a bar's top-level menu, right then moves to the
    // next menu instead.
    if (item.has_submenu && item.enabled) return {Kind::Open, item.id, {}};
    if (!is_submenu && in_bar) return {Kind::Switch, {}, MenuStep::Direction::Next};
  }
  if (keys.left) {
    // Tested before the bar, so left in a submenu closes that level even when in_bar is set.
    if (is_submenu) return {Kind::Close, {}, {}};
    if (in_bar) return {Kind::Switch, {}, MenuStep::Direction::Previous};
  }
  if (keys.typed) {
    char32_t c = *keys.typed;
    // The search starts after the current item and wraps, so repeating a letter cycles through the
    // items that share it.
    return move_to(
        items, search(items, *current, true, [c](const ItemInfo& i) { return i.mnemonic == c; }));
  }
  return {};
}

namespace {

char32_t first_lower(char32_t c) {
  char32_t out[3];
  common::to_lower_full(c, out);
  // Full lower-casing can give several code points; only the first is kept, as with U+0130, which
  // becomes i and a combining dot.
  return out[0];
}

}  // namespace

std::optional<char32_t> typed_mnemonic(std::string_view typed) {
  if (typed.empty()) return std::nullopt;
  const char32_t c = common::utf8::decode(typed, 0).c;
  using GC = tovu_text::unicode::GeneralCategory;
  const GC gc = tovu_text::unicode::general_category_of(c);
  // Relies on the order of the enumerators: letter categories up to Lo, number categories from Nd
  // to No.
  const bool alphanumeric = gc <= GC::Lo || (gc >= GC::Nd && gc <= GC::No);
  if (!alphanumeric) return std::nullopt;
  return first_lower(c);
}

std::optional<char32_t> mnemonic_of(std::string_view label) {
  if (label.empty()) return std::nullopt;
  return first_lower(common::utf8::decode(label, 0).c);
}

}  // namespace tovu_ui::widget::menu::keys
