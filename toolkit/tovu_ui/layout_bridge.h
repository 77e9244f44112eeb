#pragma once

#include <optional>

#include "tovu_core/geom/rect.h"
#include "tovu_text/text_context.h"
#include "tovu_ui/frame/frame_tree.h"
#include "tovu_ui/frame/retained_frame.h"
#include "tovu_ui/layout/compute/pass.h"
#include "tovu_ui/layout/tree.h"

// Lays a frame tree out: copies each frame node's style into the flat layout tree (frame node i
// is layout node i), runs the passes with text, editors and icons measured through the text
// context, and hands back snapped rectangles, content sizes and the text layouts.
namespace tovu_ui::layout_bridge {

using tovu_core::geom::Rect;
using tovu_core::geom::Vec2;

// `tree` and `scratch` belong to the caller and keep their storage between frames, so a warm
// re-layout allocates nothing of its own.
frame::LaidOut layout_frame(const frame::FrameTree& frame, Rect viewport,
                            tovu_text::TextContext& text, layout::LayoutTree& tree,
                            layout::PassScratch& scratch, float scale);
// The same into `out`, whose lists (an earlier frame's, say) are overwritten in their storage:
// with them a warm re-layout allocates nothing at all.
void layout_frame(const frame::FrameTree& frame, Rect viewport, tovu_text::TextContext& text,
                  layout::LayoutTree& tree, layout::PassScratch& scratch, float scale,
                  frame::LaidOut& out);

// The layout callback: the content's (width, height) without a width limit or at `width`.
Vec2 measure_text(const frame::FrameTree& frame, tovu_text::TextContext& text, NodeIndex node,
                  std::optional<float> width);

tovu_text::layout::TextLayout layout_editor(tovu_text::TextContext& text,
                                            const style::ResolvedStyle& style,
                                            const frame::EditorContent& editor,
                                            std::optional<float> width);

// The node's inputs as layout reads them; `parent_kind` is the parent's layout kind, if any.
layout::NodeInputs node_inputs(const frame::Node& node,
                               std::optional<layout::LayoutKind> parent_kind);

// A coordinate rounded to the nearest device pixel; unchanged unless the scale is finite and
// above 0.
float snap(float v, float scale);

}  // namespace tovu_ui::layout_bridge
