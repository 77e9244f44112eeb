/*
 * Describes edits and key presses as plain values, kept apart from the code that carries them out.
 * A key press becomes a KeyAction; when that holds an EditCommand, editor::apply visits the
 * variant and changes the text and state, while the other alternatives carry no data and are left
 * to the text field. A new alternative in EditCommand also needs a handler in editor::apply, since
 * its visitor must accept every one.
 */
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "tovu_ui/text_edit/edit_state.h"

namespace tovu_ui::text_edit {

using tovu_text::layout::CaretMove;

namespace edit_command {
struct InsertText {
  std::string text;
  friend bool operator==(const InsertText&, const InsertText&) = default;
};
// An input method's final text: never merged with typing.
struct CommitText {
  std::string text;
  friend bool operator==(const CommitText&, const CommitText&) = default;
};
// Does nothing when the selection is empty; otherwise it is an undo step of its own.
struct DeleteSelection {
  friend bool operator==(const DeleteSelection&, const DeleteSelection&) = default;
};
// `unit` matters only without a selection; a selection is deleted as it is.
struct DeleteBackward {
  TextUnit unit = TextUnit::Grapheme;
  friend bool operator==(const DeleteBackward&, const DeleteBackward&) = default;
};
struct DeleteForward {
  TextUnit unit = TextUnit::Grapheme;
  friend bool operator==(const DeleteForward&, const DeleteForward&) = default;
};
// `extend` keeps the anchor and moves the focus alone; otherwise both end at the new place.
struct Move {
  bool extend = false;
  CaretMove motion = CaretMove::Left;
  friend bool operator==(const Move&, const Move&) = default;
};
struct SelectAt {
  std::size_t offset = 0;  // display offset
  Affinity affinity = Affinity::Downstream;
  bool extend = false;
  friend bool operator==(const SelectAt&, const SelectAt&) = default;
};
// Also remembers the picked range, which a later extending SelectAt keeps selected.
struct SelectUnitAt {
  std::size_t offset = 0;  // display offset
  TextUnit unit = TextUnit::Grapheme;
  friend bool operator==(const SelectUnitAt&, const SelectUnitAt&) = default;
};
struct SelectAll {
  friend bool operator==(const SelectAll&, const SelectAll&) = default;
};
// The caret stays at the focus, which may be either end of the range.
struct CollapseSelection {
  friend bool operator==(const CollapseSelection&, const CollapseSelection&) = default;
};
struct Undo {
  friend bool operator==(const Undo&, const Undo&) = default;
};
struct Redo {
  friend bool operator==(const Redo&, const Redo&) = default;
};
// Runs as one ordinary edit over the whole text, so Undo can bring the old text back.
struct ReplaceAll {
  std::string text;
  friend bool operator==(const ReplaceAll&, const ReplaceAll&) = default;
};
// None, or a composition with empty text, ends the composition.
struct SetComposition {
  std::optional<Composition> composition;
  friend bool operator==(const SetComposition&, const SetComposition&) = default;
};
}  // namespace edit_command

using EditCommand =
    std::variant<edit_command::InsertText, edit_command::CommitText, edit_command::DeleteSelection,
                 edit_command::DeleteBackward, edit_command::DeleteForward, edit_command::Move,
                 edit_command::SelectAt, edit_command::SelectUnitAt, edit_command::SelectAll,
                 edit_command::CollapseSelection, edit_command::Undo, edit_command::Redo,
                 edit_command::ReplaceAll, edit_command::SetComposition>;

// What a key press asks for: a command for `editor::apply`, or clipboard and submission work the
// text field does itself.
namespace key_action {
struct Copy {
  friend bool operator==(const Copy&, const Copy&) = default;
};
struct Cut {
  friend bool operator==(const Cut&, const Cut&) = default;
};
struct Submit {
  friend bool operator==(const Submit&, const Submit&) = default;
};
}  // namespace key_action

using KeyAction = std::variant<EditCommand, key_action::Copy, key_action::Cut, key_action::Submit>;

}  // namespace tovu_ui::text_edit
