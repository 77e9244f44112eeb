#include "tovu_ui/text_edit/keymap.h"

namespace tovu_ui::text_edit::keymap {
namespace {

using tovu_core::input::Key;
using tovu_core::input::KeyKind;
using tovu_core::input::Modifiers;
using tovu_core::input::NamedKey;

// Only A to Z fold: shortcuts must not depend on a locale's case rules.
char32_t ascii_lower(char32_t c) {
  return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

KeyAction move(bool extend, CaretMove motion) {
  return EditCommand{edit_command::Move{extend, motion}};
}

std::optional<KeyAction> character_action(char32_t c, Modifiers m) {
  if (!m.cmd) return std::nullopt;
  switch (ascii_lower(c)) {
    case U'a':
      return EditCommand{edit_command::SelectAll{}};
    case U'c':
      return key_action::Copy{};
    case U'x':
      return key_action::Cut{};
    case U'z':
      if (m.shift) return EditCommand{edit_command::Redo{}};
      return EditCommand{edit_command::Undo{}};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<KeyAction> key_action(Key key, Modifiers m, bool multiline) {
  if (key.kind == KeyKind::Character) return character_action(key.character, m);
  if (key.kind != KeyKind::Named) return std::nullopt;
  const TextUnit unit = m.cmd ? TextUnit::Line : m.alt ? TextUnit::Word : TextUnit::Grapheme;
  const bool vertical = multiline && !m.cmd;
  switch (key.named) {
    case NamedKey::Enter:
      if (!multiline) {
        if (m.shift) return std::nullopt;
        return key_action::Submit{};
      }
      if (m.cmd) return key_action::Submit{};
      return EditCommand{edit_command::InsertText{"\n"}};
    case NamedKey::Backspace:
      return EditCommand{edit_command::DeleteBackward{unit}};
    case NamedKey::Delete:
      return EditCommand{edit_command::DeleteForward{unit}};
    case NamedKey::Escape:
      return EditCommand{edit_command::CollapseSelection{}};
    case NamedKey::ArrowLeft:
      return move(m.shift, m.cmd   ? CaretMove::LineStart
                           : m.alt ? CaretMove::PreviousWord
                                   : CaretMove::Left);
    case NamedKey::ArrowRight:
      return move(m.shift, m.cmd   ? CaretMove::LineEnd
                           : m.alt ? CaretMove::NextWord
                                   : CaretMove::Right);
    case NamedKey::ArrowUp:
      return move(m.shift, vertical ? CaretMove::Up : CaretMove::TextStart);
    case NamedKey::ArrowDown:
      return move(m.shift, vertical ? CaretMove::Down : CaretMove::TextEnd);
    case NamedKey::Home:
      return move(m.shift, m.cmd ? CaretMove::TextStart : CaretMove::LineStart);
    case NamedKey::End:
      return move(m.shift, m.cmd ? CaretMove::TextEnd : CaretMove::LineEnd);
    default:
      return std::nullopt;
  }
}

}  // namespace tovu_ui::text_edit::keymap
