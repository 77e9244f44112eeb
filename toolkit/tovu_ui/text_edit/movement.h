#pragma once

#include <string_view>

#include "tovu_text/layout/text_layout.h"
#include "tovu_ui/text_edit/display_text.h"

namespace tovu_ui::text_edit::movement {

using tovu_text::layout::Caret;
using tovu_text::layout::CaretMove;
using tovu_text::layout::TextLayout;

// The layout is of `display.shown()`; every result is a snapped text offset. A masked field
// never reveals its word boundaries: word units reach to the text's ends.

// Where the caret goes; Up and Down remember their x in the state's `goal_x`.
Caret step(std::string_view text, EditState& state, const TextLayout& layout,
           const DisplayText& display, CaretMove motion, bool extend);
// From the unit's start before the caret to the caret.
TextRange range_before_caret(std::string_view text, const EditState& state,
                             const TextLayout& layout, const DisplayText& display, TextUnit unit);
// From the caret to the unit's end after it.
TextRange range_after_caret(std::string_view text, const EditState& state, const TextLayout& layout,
                            const DisplayText& display, TextUnit unit);
// The word (without trailing white space) or line (without its line break) at a text offset.
TextRange unit_range_at(std::string_view text, const TextLayout& layout, const DisplayText& display,
                        std::size_t offset, TextUnit unit);

}  // namespace tovu_ui::text_edit::movement
