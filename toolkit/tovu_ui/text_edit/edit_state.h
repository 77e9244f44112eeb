#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tovu_core/input/event.h"
#include "tovu_ui/text_edit/selection.h"
#include "tovu_ui/text_edit/undo_stack.h"

namespace tovu_ui::text_edit {

using tovu_core::input::Duration;

enum class TextUnit : std::uint8_t { Grapheme = 0, Word = 1, Line = 2 };

// What an input method is composing, not yet part of the text.
struct Composition {
  std::optional<TextRange> cursor;  // inside `text`
  std::string text;

  friend bool operator==(const Composition&, const Composition&) = default;
};

// SipHash-1-3 with both keys 0 over the bytes and one 0xFF: with the length, it tells that the
// application replaced a field's text.
std::uint64_t text_fingerprint(std::string_view text);

// The editing state a text field keeps between frames.
struct EditState {
  std::optional<Composition> composition;
  UndoStack undo;
  std::optional<float> goal_x;  // in the shown layout, for vertical caret moves
  std::optional<Duration> last_change;
  Selection selection;
  TextRange unit_anchor;  // what the last double or triple click picked
  std::optional<TextUnit> unit;
  std::size_t text_len = 0;
  std::uint64_t fingerprint = text_fingerprint({});
  float scroll = 0;
  bool masked = false;

  // Run before each use with the field's text: an outside change collapses the selection and
  // forgets history and composition; offsets are snapped into the text.
  void repair(std::string_view text, bool keep_composition);
  // The text is the editor's own new text.
  void saw_text(std::string_view text);
};

}  // namespace tovu_ui::text_edit
