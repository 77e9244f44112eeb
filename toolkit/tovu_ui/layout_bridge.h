#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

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

// What each text node measured in one layout. A node of the next layout showing the same text in
// the same text style takes its measurements and final layout from here: the layout cache would
// hash the whole text and style again for each of them.
struct TextMemo {
  struct Measured {
    std::optional<float> width;
    Vec2 extent;
  };
  struct Slot {
    std::array<Measured, 4> measured;
    std::uint8_t count = 0;
    bool laid_out = false;
    float laid_out_width = 0;
    Vec2 laid_out_size;                 // the final layout's width and height
    std::optional<NodeIndex> previous;  // the same text in the previous layout
  };
  std::vector<Slot> slots;
  std::vector<Slot> previous_slots;
  std::uint64_t generation = 0;  // of the fonts the slots were measured with
};

// The same, measuring through `memo` when given. `previous` must be the frame the memo's last
// layout made (its tree and text layouts); without it nothing carries over.
void layout_frame(const frame::FrameTree& frame, Rect viewport, tovu_text::TextContext& text,
                  layout::LayoutTree& tree, layout::PassScratch& scratch, float scale,
                  frame::LaidOut& out, TextMemo* memo, const frame::RetainedFrame* previous);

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
