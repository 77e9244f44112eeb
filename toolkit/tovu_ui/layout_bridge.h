#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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
  enum class Content : std::uint8_t { Other = 0, Text = 1, Editor = 2, Icon = 3 };
  struct Slot {
    std::array<Measured, 4> measured;
    std::uint8_t count = 0;
    bool laid_out = false;
    Content content = Content::Other;
    bool wrap = false;  // of a text node
    float laid_out_width = 0;
    Vec2 laid_out_size;                 // the final layout's width and height
    std::optional<NodeIndex> previous;  // the same text in the previous layout
    // A text node's id, text (in `texts`) and text look, so that the next layout's check
    // reads none of this layout's nodes.
    Id id;
    std::uint32_t text_start = 0;
    std::uint32_t text_size = 0;
    style::TextLook key;
  };
  std::vector<Slot> slots;
  std::vector<Slot> previous_slots;
  // One look's keys, kept once for all the nodes whose inputs (or text) were written or checked
  // from it: a look with an equal layout key gives the same inputs, but for what the frame node
  // itself adds (a viewport, a container's default stretch). With the look they were last found
  // equal to, in which check, so that the nodes sharing a look after the first compare nothing.
  // Written again only while one node holds them, so there are never more than nodes.
  struct KeptLayoutLook {
    style::LayoutLook key;
    std::array<float, 4> border;
    std::uint64_t checked = 0;  // the check they were found equal in; 0 none
    const void* look = nullptr;
    std::uint32_t nodes = 0;  // holding them
  };
  struct KeptTextLook {
    style::TextLook key;
    std::uint64_t checked = 0;
    const void* look = nullptr;
    std::uint32_t nodes = 0;
  };
  std::vector<KeptLayoutLook> layout_looks;
  std::vector<KeptTextLook> text_looks;
  // By node of the tree the last layout wrote: all that the next layout's check of an unchanged
  // node reads besides the frame node, in a short record, rather than the tree's node and the
  // slot. The tree's parts are as the passes left them.
  struct Kept {
    static constexpr std::uint8_t kMeasured = 1;
    static constexpr std::uint8_t kWrap = 2;       // of a text node
    static constexpr std::uint8_t kLaidOut = 4;    // the slot's laid_out
    static constexpr std::uint8_t kPlainNode = 8;  // no grid record and no scroll overflow
    static constexpr std::uint8_t kRepaint = 16;   // a handed-back text laid out again in place
    static constexpr std::uint8_t kSelf = 32;      // the slot's previous is the node itself
    static constexpr std::uint8_t kNoScroll = 64;  // no scroll overflow, grid record or not
    static constexpr std::uint8_t kNoParentKind = 0xff;
    Id id;
    std::uint32_t parent = 0xffffffff;  // the tree node's
    std::uint32_t layout_look = 0;      // in layout_looks
    std::uint32_t text_look = 0;        // in text_looks, of a text node
    std::uint32_t text_start = 0;       // the slot's
    std::uint32_t text_size = 0;
    Content content = Content::Other;
    std::uint8_t flags = 0;
    std::uint8_t align_self = 0;   // the tree node's
    std::uint8_t parent_kind = 0;  // the tree parent's layout kind, or kNoParentKind
  };
  std::vector<Kept> kept;
  std::uint64_t checks = 0;  // one per layout
  std::string texts;         // the text nodes' texts end to end
  std::string previous_texts;
  std::uint64_t generation = 0;  // of the fonts the slots were measured with
  // Every text node is checked against the previous frame's node itself: what the kept records
  // are tested against.
  bool plain = false;
  // The tree the last layout wrote and its stamp then, with that layout's viewport and scale.
  // When every node reads as it did there (inputs, links, tracks and what a measurement reads),
  // the previous frame's results are handed back without running the passes.
  const layout::LayoutTree* tree = nullptr;
  std::uint64_t tree_stamp = 0;
  Rect viewport;
  float scale = 0;
  bool reused = false;  // the last layout was the previous frame's, handed back
};

// The same, measuring through `memo` when given. `previous` must be the frame the memo's last
// layout made (its tree, rectangles and text layouts); without it nothing carries over. Between
// the two layouts `tree` is left as that layout left it.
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
