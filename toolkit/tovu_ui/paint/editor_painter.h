#pragma once

#include "tovu_gfx/display/canvas.h"
#include "tovu_text/layout/text_layout.h"
#include "tovu_text/text_context.h"
#include "tovu_ui/frame/node.h"

namespace tovu_ui::paint {

// Draws a text field into its content box: selection under the text, the text or its
// placeholder, the composition underline, then the caret. `frame_layout` is the frame's layout
// of the shown text; without one the text is laid out here as the layout pass would.
void paint_editor(tovu_gfx::Canvas& canvas, tovu_text::TextContext& text, const frame::Node& node,
                  const frame::EditorContent& editor, const tovu_core::geom::Rect& content_box,
                  const tovu_text::layout::TextLayout* frame_layout, float scale);

}  // namespace tovu_ui::paint
