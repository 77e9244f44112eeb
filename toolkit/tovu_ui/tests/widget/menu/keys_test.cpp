/*
 * Checks the pure mapping from one frame of key input to one menu action. A table of cases feeds a
 * fixed four-item list, a focused id, the pressed keys and two flags about the level into step(),
 * and compares the whole resulting MenuStep. Further tests cover which key wins when several are
 * set, and lists with nothing usable. The last test covers the characters that typed text and item
 * labels are reduced to, which must agree for a typed letter to find its item.
 */
#include "tovu_ui/widget/menu/keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovu_ui::widget::menu::keys {
namespace {

using Kind = MenuStep::Kind;
using Dir = MenuStep::Direction;

// kOutside is deliberately missing from kItems; it stands for focus that lies on some widget
// outside this menu.
constexpr Id kOpen{1}, kOff{2}, kSave{3}, kShare{4}, kOutside{99};

// Open, a disabled item, Save (with a submenu), Share: two items start with s.
const std::vector<ItemInfo> kItems = {
    {kOpen, U'o', true, false},
    {kOff, U'x', false, false},
    {kSave, U's', true, true},
    {kShare, U's', true, false},
};

// Takes a pointer to member so that a table row can name its one key; the other flags keep their
// defaults.
MenuKeys only(bool MenuKeys::*key) {
  MenuKeys k;
  k.*key = true;
  return k;
}
MenuKeys typed(char32_t c) {
  MenuKeys k;
  k.typed = c;
  return k;
}

MenuStep move(Id id) {
  return {Kind::Move, id, {}};
}

struct Case {
  const char* what;
  std::optional<Id> focused;
  MenuKeys keys;
  // A submenu outranks a bar: with both flags set, left gives Close rather than Switch, and right
  // on a plain item gives nothing.
  bool submenu;
  bool bar;
  MenuStep expected;
};

TEST(MenuKeysTest, KeyMap) {
  // A default MenuStep is the answer for "nothing to do", so these rows also prove that no id or
  // direction is filled in.
  const MenuStep none{};
  const Case cases[] = {
      {"down wraps past the end", kShare, only(&MenuKeys::down), false, false, move(kOpen)},
      {"down skips a disabled item", kOpen, only(&MenuKeys::down), false, false, move(kSave)},
      {"up wraps past the start", kOpen, only(&MenuKeys::up), false, false, move(kShare)},
      {"up skips a disabled item", kSave, only(&MenuKeys::up), false, false, move(kOpen)},
      {"down with no focus takes the first", std::nullopt, only(&MenuKeys::down), false, false,
       move(kOpen)},
      {"up with no focus takes the last", std::nullopt, only(&MenuKeys::up), false, false,
       move(kShare)},
      {"home", kShare, only(&MenuKeys::home), false, false, move(kOpen)},
      {"end", kOpen, only(&MenuKeys::end), false, false, move(kShare)},
      {"right opens a submenu",
       kSave,
       only(&MenuKeys::right),
       true,
       false,
       {Kind::Open, kSave, {}}},
      {"right on a plain item of a bar menu",
       kOpen,
       only(&MenuKeys::right),
       false,
       true,
       {Kind::Switch, {}, Dir::Next}},
      {"right on a plain item in a submenu", kOpen, only(&MenuKeys::right), true, true, none},
      {"right on a plain item outside a bar", kOpen, only(&MenuKeys::right), false, false, none},
      {"left closes a submenu", kOpen, only(&MenuKeys::left), true, true, {Kind::Close, {}, {}}},
      {"left in a bar menu",
       kOpen,
       only(&MenuKeys::left),
       false,
       true,
       {Kind::Switch, {}, Dir::Previous}},
      {"left in a root menu outside a bar", kOpen, only(&MenuKeys::left), false, false, none},
      {"right without focus", std::nullopt, only(&MenuKeys::right), false, true, none},
      {"a letter moves to the next match", kOpen, typed(U's'), false, false, move(kSave)},
      {"the same letter again moves on", kSave, typed(U's'), false, false, move(kShare)},
      {"and wraps", kShare, typed(U's'), false, false, move(kSave)},
      {"a disabled item's letter is never reached", kOpen, typed(U'x'), false, false, none},
      {"a letter without focus", std::nullopt, typed(U's'), false, false, none},
      {"focus outside the menu", kOutside, only(&MenuKeys::down), false, false, none},
  };
  // The search for a letter starts after the focused item and wraps: s from Save finds Share, and
  // s from Share comes round to Save.
  for (const Case& c : cases) {
    EXPECT_EQ(step(kItems, c.focused, c.keys, c.submenu, c.bar), c.expected) << c.what;
  }
}

TEST(MenuKeysTest, OrderAndEmptyLevels) {
  // Down decides alone, even where it finds nothing usable.
  MenuKeys both = only(&MenuKeys::down);
  both.home = true;
  const std::vector<ItemInfo> disabled = {{kOff, U'x', false, false}};
  // With no enabled item the search has to end without a target instead of circling for ever.
  EXPECT_EQ(step(disabled, std::nullopt, both, false, false), MenuStep{});
  EXPECT_EQ(step({}, std::nullopt, both, false, false), MenuStep{});
  // A single usable item that has focus stays focused: the step still moves.
  const std::vector<ItemInfo> one = {{kOpen, U'o', true, false}};
  EXPECT_EQ(step(one, kOpen, only(&MenuKeys::down), false, false), move(kOpen));
  EXPECT_EQ(step(one, kOpen, only(&MenuKeys::up), false, false), move(kOpen));
  // Right falls through to left, then to the typed letter.
  MenuKeys right_and_letter = typed(U's');
  right_and_letter.right = true;
  // Open has no submenu and the level is not in a bar, so right yields nothing and the letter s
  // decides, moving to Save.
  EXPECT_EQ(step(kItems, kOpen, right_and_letter, false, false), move(kSave));
}

TEST(MenuKeysTest, TypedAndLabelMnemonics) {
  EXPECT_EQ(typed_mnemonic("S"), U's');
  EXPECT_EQ(typed_mnemonic("7x"), U'7');
  // Only the first character counts, lowered: the text is three characters long, and its capital
  // U+00C9 becomes U+00E9.
  EXPECT_EQ(typed_mnemonic("\xC3\x89t\xC3\xA9"), U'\u00E9');  // É
  EXPECT_EQ(typed_mnemonic("\xD9\xA3"), U'\u0663');           // Arabic-Indic three
  EXPECT_EQ(typed_mnemonic("."), std::nullopt);
  EXPECT_EQ(typed_mnemonic(" "), std::nullopt);
  EXPECT_EQ(typed_mnemonic(""), std::nullopt);
  // The label goes through the same lowering as typed text, so S typed with Shift still matches
  // "Save".
  EXPECT_EQ(mnemonic_of("Save"), U's');
  EXPECT_EQ(mnemonic_of("\xC4\xB0stanbul"), U'i');  // İ lowers to i + a dot above
  EXPECT_EQ(mnemonic_of(""), std::nullopt);
}

}  // namespace
}  // namespace tovu_ui::widget::menu::keys
