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

constexpr Modifiers kNone{};
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kCtrl{.ctrl = true};
constexpr Modifiers kCtrlShift{.shift = true, .ctrl = true};
constexpr Modifiers kAlt{.alt = true};
constexpr Modifiers kAltShift{.shift = true, .alt = true};
constexpr Modifiers kCmd{.cmd = true};
constexpr Modifiers kCmdShift{.shift = true, .cmd = true};
constexpr Modifiers kCmdAlt{.alt = true, .cmd = true};

std::optional<KeyAction> command(EditCommand c) {
  return KeyAction{std::move(c)};
}
std::optional<KeyAction> move(bool extend, CaretMove m) {
  return command(cmd::Move{extend, m});
}
Key named(NamedKey k) {
  return Key::from_named(k);
}
Key ch(char32_t c) {
  return Key::from_char(c);
}

TEST(KeyMap, EveryRow) {
  struct Case {
    Key key;
    Modifiers mods;
    bool multiline;
    std::optional<KeyAction> expected;
  };
  const std::optional<KeyAction> none;
  const std::optional<KeyAction> submit = KeyAction{key_action::Submit{}};
  const std::optional<KeyAction> line_feed = command(cmd::InsertText{"\n"});
  const std::vector<Case> cases = {
      // Shortcuts: command only, letters folded from A to Z only.
      {ch('a'), kCmd, false, command(cmd::SelectAll{})},
      {ch('A'), kCmdShift, true, command(cmd::SelectAll{})},
      {ch('c'), kCmd, false, KeyAction{key_action::Copy{}}},
      {ch('C'), kCmd, false, KeyAction{key_action::Copy{}}},
      {ch('x'), kCmd, false, KeyAction{key_action::Cut{}}},
      {ch('X'), kCmdAlt, false, KeyAction{key_action::Cut{}}},
      {ch('z'), kCmd, false, command(cmd::Undo{})},
      {ch('Z'), kCmd, false, command(cmd::Undo{})},
      {ch('z'), kCmdShift, false, command(cmd::Redo{})},
      {ch('Z'), kCmdShift, false, command(cmd::Redo{})},
      {ch('z'), kCtrl, false, none},
      {ch('z'), kCtrlShift, false, none},
      {ch('a'), kCtrl, false, none},
      {ch('a'), kNone, false, none},
      {ch('z'), kShift, false, none},
      {ch('b'), kCmd, false, none},
      {ch(U'\uFF21'), kCmd, false, none},  // fullwidth A
      {ch(U'\uFF41'), kCmd, false, none},  // fullwidth a
      {ch(U'\u00E1'), kCmd, false, none},
      // Enter.
      {named(NamedKey::Enter), kNone, false, submit},
      {named(NamedKey::Enter), kShift, false, none},
      {named(NamedKey::Enter), kCmdShift, false, none},
      {named(NamedKey::Enter), kAlt, false, submit},
      {named(NamedKey::Enter), kCmd, false, submit},
      {named(NamedKey::Enter), kCmd, true, submit},
      {named(NamedKey::Enter), kCmdShift, true, submit},
      {named(NamedKey::Enter), kNone, true, line_feed},
      {named(NamedKey::Enter), kShift, true, line_feed},
      {named(NamedKey::Enter), kAlt, true, line_feed},
      {named(NamedKey::Enter), kCtrl, true, line_feed},
      // Deleting by grapheme, word (alt) or line (command, which wins).
      {named(NamedKey::Backspace), kNone, false, command(cmd::DeleteBackward{TextUnit::Grapheme})},
      {named(NamedKey::Backspace), kCtrl, false, command(cmd::DeleteBackward{TextUnit::Grapheme})},
      {named(NamedKey::Backspace), kAlt, false, command(cmd::DeleteBackward{TextUnit::Word})},
      {named(NamedKey::Backspace), kCmd, true, command(cmd::DeleteBackward{TextUnit::Line})},
      {named(NamedKey::Backspace), kCmdAlt, true, command(cmd::DeleteBackward{TextUnit::Line})},
      {named(NamedKey::Delete), kShift, false, command(cmd::DeleteForward{TextUnit::Grapheme})},
      {named(NamedKey::Delete), kAlt, false, command(cmd::DeleteForward{TextUnit::Word})},
      {named(NamedKey::Delete), kCmd, false, command(cmd::DeleteForward{TextUnit::Line})},
      {named(NamedKey::Escape), kNone, false, command(cmd::CollapseSelection{})},
      {named(NamedKey::Escape), kAltShift, true, command(cmd::CollapseSelection{})},
      // Horizontal moves.
      {named(NamedKey::ArrowLeft), kNone, false, move(false, CaretMove::Left)},
      {named(NamedKey::ArrowLeft), kShift, false, move(true, CaretMove::Left)},
      {named(NamedKey::ArrowLeft), kCtrl, false, move(false, CaretMove::Left)},
      {named(NamedKey::ArrowLeft), kAlt, false, move(false, CaretMove::PreviousWord)},
      {named(NamedKey::ArrowLeft), kAltShift, false, move(true, CaretMove::PreviousWord)},
      {named(NamedKey::ArrowLeft), kCmd, true, move(false, CaretMove::LineStart)},
      {named(NamedKey::ArrowLeft), kCmdAlt, true, move(false, CaretMove::LineStart)},
      {named(NamedKey::ArrowRight), kNone, true, move(false, CaretMove::Right)},
      {named(NamedKey::ArrowRight), kAlt, true, move(false, CaretMove::NextWord)},
      {named(NamedKey::ArrowRight), kCmdShift, false, move(true, CaretMove::LineEnd)},
      // Vertical moves: lines in a multiline field, else the text's ends; alt changes nothing.
      {named(NamedKey::ArrowUp), kNone, true, move(false, CaretMove::Up)},
      {named(NamedKey::ArrowUp), kAltShift, true, move(true, CaretMove::Up)},
      {named(NamedKey::ArrowUp), kCmd, true, move(false, CaretMove::TextStart)},
      {named(NamedKey::ArrowUp), kNone, false, move(false, CaretMove::TextStart)},
      {named(NamedKey::ArrowUp), kAlt, false, move(false, CaretMove::TextStart)},
      {named(NamedKey::ArrowDown), kShift, true, move(true, CaretMove::Down)},
      {named(NamedKey::ArrowDown), kAlt, true, move(false, CaretMove::Down)},
      {named(NamedKey::ArrowDown), kCmdShift, true, move(true, CaretMove::TextEnd)},
      {named(NamedKey::ArrowDown), kNone, false, move(false, CaretMove::TextEnd)},
      {named(NamedKey::Home), kNone, true, move(false, CaretMove::LineStart)},
      {named(NamedKey::Home), kAlt, true, move(false, CaretMove::LineStart)},
      {named(NamedKey::Home), kCmdShift, false, move(true, CaretMove::TextStart)},
      {named(NamedKey::End), kShift, true, move(true, CaretMove::LineEnd)},
      {named(NamedKey::End), kCmd, false, move(false, CaretMove::TextEnd)},
      // Left to the field or the window.
      {named(NamedKey::Tab), kNone, false, none},
      {named(NamedKey::Space), kNone, true, none},
      {named(NamedKey::Insert), kShift, false, none},
      {named(NamedKey::PageUp), kNone, true, none},
      {named(NamedKey::F1), kCmd, false, none},
      {named(NamedKey::Control), kCtrl, false, none},
      {Key::unidentified(), kCmd, false, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "key " << static_cast<int>(c.key.kind) << "/"
                 << (c.key.kind == tovu_core::input::KeyKind::Named
                         ? std::string(tovu_core::input::named_key_name(c.key.named))
                         : std::to_string(static_cast<std::uint32_t>(c.key.character)))
                 << " shift " << c.mods.shift << " ctrl " << c.mods.ctrl << " alt " << c.mods.alt
                 << " cmd " << c.mods.cmd << " multiline " << c.multiline);
    EXPECT_EQ(keymap::key_action(c.key, c.mods, c.multiline), c.expected);
  }
}

}  // namespace
}  // namespace tovu_ui::text_edit
