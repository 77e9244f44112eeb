#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tovu_text/layout/text_layout.h"
#include "tovu_ui/text_edit/edit_command.h"

namespace tovu_ui::text_edit::editor {

struct EditResult {
  bool text_changed = false;
  bool selection_changed = false;

  friend bool operator==(const EditResult&, const EditResult&) = default;
};

// Carries out a command on the field's text and state. `layout` is the layout of the text as
// shown (`DisplayText`) before the command; `now` is the frame time.
EditResult apply(std::string& text, EditState& state, const tovu_text::layout::TextLayout& layout,
                 const EditCommand& command, Duration now);

// Replaces text[start, end) by `inserted`, records the edit and puts the caret after it. The range
// must lie on character boundaries of the text.
EditResult replace(std::string& text, EditState& state, std::size_t start, std::size_t end,
                   std::string_view inserted, EditKind kind, Duration now);

// The text with each ill-formed UTF-8 sequence (each maximal subpart) replaced by U+FFFD.
std::string well_formed(std::string_view text);

}  // namespace tovu_ui::text_edit::editor
