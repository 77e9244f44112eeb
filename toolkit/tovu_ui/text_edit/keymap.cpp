/*
 * Turns a key press into the action a text field should take, by looking it up in a fixed table.
 * key_action walks the rows in order; fits compares the key, the kind of field and the Ctrl and
 * Shift states, and the first matching row goes to action_of, which builds the command. Because
 * the search stops there, a general row must stand below the special one it overlaps, as with
 * ArrowUp and ArrowDown. Nothing is stored between calls.
 */
#include "tovu_ui/text_edit/keymap.h"

#include <cstdint>

namespace tovu_ui::text_edit::keymap {
namespace {

using tovu_core::input::Key;
using tovu_core::input::KeyKind;
using tovu_core::input::Modifiers;
using tovu_core::input::NamedKey;

// Whether a row wants a modifier held, not held, or doesn't care.
enum class Held : std::uint8_t { Any, No, Yes };
enum class Field : std::uint8_t { Any, SingleLine, Multiline };
enum class Does : std::uint8_t {
  // Gives no action, and also keeps later rows from being tried.
  Nothing,
  SelectAll,
  Copy,
  Cut,
  Undo,
  Redo,
  Submit,
  LineFeed,
  DeleteBackward,
  DeleteForward,
  Collapse,
  Move,  // extends the selection while Shift is held
};

// `kind` decides whether `character` or `named` is compared; the other is a filler. `unit` is read
// only for the two deletions and `motion` only for Move.
struct Row {
  KeyKind kind;
  char32_t character;  // lower case, A to Z only
  NamedKey named;
  Held ctrl;
  Held shift;
  Field field;
  Does does;
  TextUnit unit = TextUnit::Grapheme;
  CaretMove motion = CaretMove::Left;
};

// Needs Ctrl, so a plain letter matches no row and gives no action. `NamedKey::Enter` only fills
// the slot and is not compared for a character key.
constexpr Row letter(char32_t c, Held shift, Does does) {
  return {KeyKind::Character, c, NamedKey::Enter, Held::Yes, shift, Field::Any, does};
}
constexpr Row named(NamedKey k, Held ctrl, Held shift, Field field, Does does) {
  return {KeyKind::Named, 0, k, ctrl, shift, field, does};
}
// Shift is ignored, so Shift+Backspace deletes just as Backspace does.
constexpr Row erase(NamedKey k, Held ctrl, Does does, TextUnit unit) {
  return {KeyKind::Named, 0, k, ctrl, Held::Any, Field::Any, does, unit};
}
// Shift does not choose the row, because it only decides whether the move extends the selection.
constexpr Row move(NamedKey k, Held ctrl, Field field, CaretMove motion) {
  return {KeyKind::Named, 0, k, ctrl, Held::Any, field, Does::Move, TextUnit::Grapheme, motion};
}

// The Linux habits. Ctrl is the command flag (the shell reports Control so); the control flag,
// which carries Super, and Alt never count. The first row that fits wins. Ctrl+V is not here:
// the shell turns it into a paste before the field sees the key.
constexpr Row kRows[] = {
    letter(U'a', Held::Any, Does::SelectAll),
    letter(U'c', Held::Any, Does::Copy),
    letter(U'x', Held::Any, Does::Cut),
    letter(U'z', Held::No, Does::Undo),
    letter(U'z', Held::Yes, Does::Redo),
    letter(U'y', Held::No, Does::Redo),
    named(NamedKey::Enter, Held::Any, Held::No, Field::SingleLine, Does::Submit),
    named(NamedKey::Enter, Held::Any, Held::Yes, Field::SingleLine, Does::Nothing),
    named(NamedKey::Enter, Held::Yes, Held::Any, Field::Multiline, Does::Submit),
    named(NamedKey::Enter, Held::No, Held::Any, Field::Multiline, Does::LineFeed),
    erase(NamedKey::Backspace, Held::No, Does::DeleteBackward, TextUnit::Grapheme),
    erase(NamedKey::Backspace, Held::Yes, Does::DeleteBackward, TextUnit::Word),
    erase(NamedKey::Delete, Held::No, Does::DeleteForward, TextUnit::Grapheme),
    erase(NamedKey::Delete, Held::Yes, Does::DeleteForward, TextUnit::Word),
    named(NamedKey::Escape, Held::Any, Held::Any, Field::Any, Does::Collapse),
    move(NamedKey::ArrowLeft, Held::No, Field::Any, CaretMove::Left),
    move(NamedKey::ArrowLeft, Held::Yes, Field::Any, CaretMove::PreviousWord),
    move(NamedKey::ArrowRight, Held::No, Field::Any, CaretMove::Right),
    move(NamedKey::ArrowRight, Held::Yes, Field::Any, CaretMove::NextWord),
    move(NamedKey::ArrowUp, Held::No, Field::Multiline, CaretMove::Up),
    move(NamedKey::ArrowUp, Held::Any, Field::Any, CaretMove::TextStart),
    move(NamedKey::ArrowDown, Held::No, Field::Multiline, CaretMove::Down),
    move(NamedKey::ArrowDown, Held::Any, Field::Any, CaretMove::TextEnd),
    move(NamedKey::Home, Held::No, Field::Any, CaretMove::LineStart),
    move(NamedKey::Home, Held::Yes, Field::Any, CaretMove::TextStart),
    move(NamedKey::End, Held::No, Field::Any, CaretMove::LineEnd),
    move(NamedKey::End, Held::Yes, Field::Any, CaretMove::TextEnd),
};

// Only A to Z fold: shortcuts must not depend on a locale's case rules.
char32_t ascii_lower(char32_t c) {
  // `Z` is 90, so 90 - 65 + 97 gives 122, `z`; this lets Ctrl+Shift+Z match whether the key
  // arrives in upper or lower case.
  return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

bool fits(Held want, bool held) {
  return want == Held::Any || (want == Held::Yes) == held;
}

bool fits(const Row& row, Key key, Modifiers m, bool multiline) {
  if (row.kind != key.kind) return false;
  if (key.kind == KeyKind::Character ? row.character != ascii_lower(key.character)
                                     : row.named != key.named) {
    return false;
  }
  // In a single-line field the Multiline row for ArrowUp fails here, so the search goes on to the
  // TextStart row below it.
  if (row.field != Field::Any && (row.field == Field::Multiline) != multiline) return false;
  return fits(row.ctrl, m.cmd) && fits(row.shift, m.shift);
}

// `shift` is the state of the key press, not the row's wish, and only Move uses it.
std::optional<KeyAction> action_of(const Row& row, bool shift) {
  switch (row.does) {
    case Does::Nothing:
      return std::nullopt;
    case Does::SelectAll:
      return EditCommand{edit_command::SelectAll{}};
    case Does::Copy:
      return key_action::Copy{};
    case Does::Cut:
      return key_action::Cut{};
    case Does::Undo:
      return EditCommand{edit_command::Undo{}};
    case Does::Redo:
      return EditCommand{edit_command::Redo{}};
    case Does::Submit:
      return key_action::Submit{};
    case Does::LineFeed:
      // Goes in as typed text, so it replaces a selection like any other insertion.
      return EditCommand{edit_command::InsertText{"\n"}};
    case Does::DeleteBackward:
      return EditCommand{edit_command::DeleteBackward{row.unit}};
    case Does::DeleteForward:
      return EditCommand{edit_command::DeleteForward{row.unit}};
    case Does::Collapse:
      return EditCommand{edit_command::CollapseSelection{}};
    case Does::Move:
      return EditCommand{edit_command::Move{shift, row.motion}};
  }
  // Each enumerator returns above; this covers a value outside the enum.
  return std::nullopt;
}

}  // namespace

std::optional<KeyAction> key_action(Key key, Modifiers m, bool multiline) {
  for (const Row& row : kRows) {
    if (fits(row, key, m, multiline)) return action_of(row, m.shift);
  }
  // Reached for example by Ctrl+Shift+Y, whose only row wants Shift up.
  return std::nullopt;
}

}  // namespace tovu_ui::text_edit::keymap
