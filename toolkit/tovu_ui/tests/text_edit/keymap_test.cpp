/*
 * Pins the mapping from a single key press to an editing action as one table. Each row gives a
 * key, its modifiers and whether the field is multiline; the loop hands these three to
 * keymap::key_action and compares the answer with the row's fourth value. An empty optional is an
 * expectation like any other: the key must yield no action. No state passes from row to row, so
 * rows may be added or moved freely. The small helpers above the table wrap edit commands into the
 * same optional type as submit, copy and cut.
 */
#include "tovu_ui/text_edit/keymap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tovu_ui::text_edit {
namespace {

using tovu_core::input::Key;
using tovu_core::input::Modifiers;
using tovu_core::input::NamedKey;
namespace cmd = edit_command;

// The shell reports Control as the command flag; the control flag carries Super.
constexpr Modifiers kNone{};
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kSuper{.ctrl = true};
constexpr Modifiers kAlt{.alt = true};
// Designated initialisers must follow the order in which the fields are declared, so shift stands
// before alt here, and alt before cmd below.
constexpr Modifiers kAltShift{.shift = true, .alt = true};
// Ctrl+A passes cmd and expects SelectAll; the same letter with kSuper, which sets ctrl, expects
// no action.
constexpr Modifiers kCtrl{.cmd = true};
constexpr Modifiers kCtrlShift{.shift = true, .cmd = true};
constexpr Modifiers kCtrlAlt{.alt = true, .cmd = true};

// Takes the command by value and moves it on, so the string inside an InsertText is not copied
// again.
std::optional<KeyAction> command(EditCommand c) {
  return KeyAction{std::move(c)};
}
// The flag says whether the selection grows with the caret: Ctrl+Shift+Left expects move(true,
// PreviousWord), plain Left expects move(false, Left).
std::optional<KeyAction> move(bool extend, CaretMove m) {
  return command(cmd::Move{extend, m});
}
Key named(NamedKey k) {
  return Key::from_named(k);
}
// The parameter is char32_t so that rows can pass letters outside ASCII, such as U+FF21; a plain
// 'a' converts to it.
Key ch(char32_t c) {
  return Key::from_char(c);
}

// For undo and redo the Shift flag decides, not the case of the letter: 'Z' with Ctrl alone, as
// Caps Lock can give, is Undo, while 'z' with Ctrl and Shift is Redo. Shift leaves select all and
// copy as they are, but turns Ctrl+Y into no action.
TEST(KeyMap, EveryRow) {
  struct Case {
    Key key;
    Modifiers mods;
    // Changes the answer for some keys: plain ArrowUp moves up a line when true and goes to the
    // start of the text when false.
    bool multiline;
    // The whole value is compared, payload included: Ctrl+Backspace must give DeleteBackward with
    // Word, and one with Grapheme fails the row.
    std::optional<KeyAction> expected;
  };
  const std::optional<KeyAction> none;
  // Expected for plain Enter in a single-line field, and for Enter with Ctrl in either sort of
  // field.
  const std::optional<KeyAction> submit = KeyAction{key_action::Submit{}};
  // Enter in a multiline field becomes ordinary text insertion, and neither Shift nor Alt changes
  // that.
  const std::optional<KeyAction> line_feed = command(cmd::InsertText{"\n"});
  // Every row of the key map, then what Alt and Super must not change.
  const std::vector<Case> cases = {
      // Shortcuts: Ctrl, letters folded from A to Z only.
      {ch('a'), kCtrl, false, command(cmd::SelectAll{})},
      {ch('A'), kCtrlShift, true, command(cmd::SelectAll{})},
      {ch('c'), kCtrl, false, KeyAction{key_action::Copy{}}},
      {ch('C'), kCtrlShift, false, KeyAction{key_action::Copy{}}},
      {ch('x'), kCtrl, false, KeyAction{key_action::Cut{}}},
      {ch('z'), kCtrl, false, command(cmd::Undo{})},
      {ch('Z'), kCtrl, false, command(cmd::Undo{})},
      {ch('z'), kCtrlShift, false, command(cmd::Redo{})},
      {ch('y'), kCtrl, true, command(cmd::Redo{})},
      {ch('Y'), kCtrlShift, false, none},
      // Enter.
      {named(NamedKey::Enter), kNone, false, submit},
      {named(NamedKey::Enter), kCtrl, false, submit},
      {named(NamedKey::Enter), kShift, false, none},
      {named(NamedKey::Enter), kCtrlShift, true, submit},
      {named(NamedKey::Enter), kNone, true, line_feed},
      {named(NamedKey::Enter), kShift, true, line_feed},
      // Deleting by grapheme, or by word with Ctrl; Shift changes nothing.
      {named(NamedKey::Backspace), kNone, false, command(cmd::DeleteBackward{TextUnit::Grapheme})},
      {named(NamedKey::Backspace), kCtrl, true, command(cmd::DeleteBackward{TextUnit::Word})},
      {named(NamedKey::Delete), kShift, false, command(cmd::DeleteForward{TextUnit::Grapheme})},
      {named(NamedKey::Delete), kCtrlShift, false, command(cmd::DeleteForward{TextUnit::Word})},
      {named(NamedKey::Escape), kShift, true, command(cmd::CollapseSelection{})},
      // Horizontal moves: by character, by word with Ctrl; Shift extends.
      {named(NamedKey::ArrowLeft), kNone, false, move(false, CaretMove::Left)},
      {named(NamedKey::ArrowLeft), kCtrlShift, false, move(true, CaretMove::PreviousWord)},
      {named(NamedKey::ArrowRight), kShift, true, move(true, CaretMove::Right)},
      {named(NamedKey::ArrowRight), kCtrl, true, move(false, CaretMove::NextWord)},
      // Vertical moves: lines in a multiline field, else the text's ends.
      {named(NamedKey::ArrowUp), kShift, true, move(true, CaretMove::Up)},
      {named(NamedKey::ArrowUp), kCtrl, true, move(false, CaretMove::TextStart)},
      {named(NamedKey::ArrowUp), kNone, false, move(false, CaretMove::TextStart)},
      {named(NamedKey::ArrowDown), kNone, true, move(false, CaretMove::Down)},
      {named(NamedKey::ArrowDown), kCtrlShift, true, move(true, CaretMove::TextEnd)},
      {named(NamedKey::ArrowDown), kShift, false, move(true, CaretMove::TextEnd)},
      // Home and End: the line's ends, the text's ends with Ctrl.
      {named(NamedKey::Home), kShift, true, move(true, CaretMove::LineStart)},
      {named(NamedKey::Home), kCtrl, false, move(false, CaretMove::TextStart)},
      {named(NamedKey::End), kNone, true, move(false, CaretMove::LineEnd)},
      {named(NamedKey::End), kCtrlShift, false, move(true, CaretMove::TextEnd)},
      // Alt adds nothing.
      {named(NamedKey::ArrowLeft), kAlt, false, move(false, CaretMove::Left)},
      {named(NamedKey::ArrowRight), kAltShift, false, move(true, CaretMove::Right)},
      {named(NamedKey::Backspace), kAlt, false, command(cmd::DeleteBackward{TextUnit::Grapheme})},
      {named(NamedKey::Delete), kCtrlAlt, false, command(cmd::DeleteForward{TextUnit::Word})},
      {named(NamedKey::Enter), kAlt, true, line_feed},
      {ch('x'), kCtrlAlt, false, KeyAction{key_action::Cut{}}},
      {ch('a'), kAlt, false, none},
      // Super is not Ctrl.
      {ch('a'), kSuper, false, none},
      {ch('z'), kSuper, false, none},
      {named(NamedKey::ArrowLeft), kSuper, false, move(false, CaretMove::Left)},
      {named(NamedKey::Backspace), kSuper, false, command(cmd::DeleteBackward{TextUnit::Grapheme})},
      {named(NamedKey::Home), kSuper, false, move(false, CaretMove::LineStart)},
      // Everything else is left to the field or the window.
      {ch('a'), kNone, false, none},
      {ch('v'), kCtrl, false, none},
      {ch('b'), kCtrl, false, none},
      {ch(U'\uFF21'), kCtrl, false, none},  // fullwidth A
      {ch(U'\u00E1'), kCtrl, false, none},
      {named(NamedKey::Tab), kNone, false, none},
      {named(NamedKey::Space), kNone, true, none},
      {named(NamedKey::Insert), kShift, false, none},
      {named(NamedKey::PageUp), kNone, true, none},
      {named(NamedKey::F1), kCtrl, false, none},
      {named(NamedKey::Control), kCtrl, false, none},
      {Key::unidentified(), kCtrl, false, none},
  };
  for (const Case& c : cases) {
    // Rows have no names, so the trace spells out their inputs. A character is shown as its code
    // point number, 97 for 'a' or 65313 for the fullwidth A, since a char32_t cannot be streamed
    // to a narrow stream in C++20.
    SCOPED_TRACE(::testing::Message()
                 << "key " << static_cast<int>(c.key.kind) << "/"
                 << (c.key.kind == tovu_core::input::KeyKind::Named
                         ? std::string(tovu_core::input::named_key_name(c.key.named))
                         : std::to_string(static_cast<std::uint32_t>(c.key.character)))
                 << " shift " << c.mods.shift << " ctrl " << c.mods.ctrl << " alt " << c.mods.alt
                 << " cmd " << c.mods.cmd << " multiline " << c.multiline);
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
    EXPECT_EQ(keymap::key_action(c.key, c.mods, c.multiline), c.expected);
  }
}

}  // namespace
}  // namespace tovu_ui::text_edit
