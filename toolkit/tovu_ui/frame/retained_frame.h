#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "tovu_core/geom/transform.h"
#include "tovu_text/layout/text_layout.h"
#include "tovu_text/layout/text_style.h"
#include "tovu_ui/frame/frame_rects.h"
#include "tovu_ui/frame/frame_tree.h"
#include "tovu_ui/interaction/hit_test.h"
#include "tovu_ui/response.h"

namespace tovu_ui::frame {

using tovu_core::geom::Rect;
using tovu_core::geom::Transform;

// Per node, the finished text layout of a text or editor node.
using TextLayouts = std::vector<std::optional<tovu_text::layout::TextLayout>>;
// What layout hands back for a pass.
struct LaidOut {
  FrameRects rects;
  TextLayouts text_layouts;
  // Per node, its text layout's width and height, so that bounding the ink of text nobody sees
  // reads no layout; (0, 0) without one. Empty when the layout step did not make them.
  std::vector<Vec2> text_sizes;
};

using IdMap = IdTable<NodeIndex>;

struct PreviousLayout {
  Rect rect;
  Rect bounds;  // after transforms
  Vec2 content_size;
};

// What a text field needs of its previous frame to place text before layout.
struct PreviousText {
  tovu_text::layout::TextStyle style;
  Rect content_box;
  std::array<float, 4> insets{};  // border plus padding: top, right, bottom, left
  tovu_text::layout::TextAlign align = tovu_text::layout::TextAlign::Start;
};

// The clip bound a clipping node hands its children: `box` cut by the bound it inherits, with
// NaN coordinates ignored; the zero rectangle when nothing is left.
Rect clip_intersect(const Rect& box, const std::optional<Rect>& inherited);
// The same, the four sides at once; cases the plain route settles by its library calls (a NaN, a
// tie between zeros of opposite sign) go to it.
Rect clip_intersect_fast(const Rect& box, const Rect& inherited);

// The laid-out previous pass: what every question about "where was it" reads, until the next
// pass ends.
struct RetainedFrame {
  FrameTree tree;
  FrameRects rects;
  // Layout space to window space, one per node; empty when no node has a transform.
  std::vector<std::optional<Transform>> transforms;
  interaction::HitTestTree hit_test;
  std::vector<Id> focus_order;  // the Tab order, inside the active focus trap
  std::vector<Id> text_input_ids;
  TextLayouts text_layouts;
  std::vector<Vec2> text_sizes;  // as LaidOut has them; empty or one per node
  IdMap id_map;                  // the first node with each id
  // Per node in order, its id and the first node with it: a node built at the place it had
  // before finds its answer here without a probe into `id_map`, repeated ids included.
  std::vector<NodeId> node_ids;
  ScrollOffsets scroll_offsets;

  // The working lists of `make`, kept so that a frame made over this one reuses their storage.
  struct Scratch {
    // What a node hands its children.
    struct Passed {
      Rect bound;               // the clip bound its same-layer children inherit, when set
      Id scroll;                // the nearest node sensing scroll, when set
      std::uint32_t clips = 0;  // its transformed clip chain: one past a link, 0 for none
      NodeIndex trap = 0;       // its focus trap, when set
      std::uint8_t layer = 0;
      bool has_bound = false;
      bool has_scroll = false;
      bool has_trap = false;
    };
    // One clip of a chain and the chain outside it (one past its index, 0 for none).
    struct ClipLink {
      interaction::HitClip clip;
      std::uint32_t outer = 0;
    };
    struct Focusable {
      Id id;
      std::optional<NodeIndex> trap;
    };
    std::vector<Passed> passed;
    std::vector<ClipLink> clip_links;
    std::vector<Focusable> focusables;
    std::vector<interaction::HitTarget> targets;
  } scratch;

  // One walk over the nodes in index order. The tree and rectangles must have one entry per
  // node.
  static RetainedFrame make(FrameTree tree, FrameRects rects);
  // The same, filling the lists and tables of a frame that is no longer needed.
  static RetainedFrame make(FrameTree tree, FrameRects rects, RetainedFrame reuse);
  RetainedFrame with_text_layouts(TextLayouts layouts) &&;

  std::optional<NodeIndex> index_of(Id id) const;
  // The same, trying `hint` (where the node is likely to be) first.
  std::optional<NodeIndex> index_of(Id id, NodeIndex hint) const;
  std::optional<Rect> rect_of(Id id) const;
  std::optional<PreviousLayout> previous_layout(Id id) const;
  // What the node covers on screen: its rectangle through its transform.
  Rect drawn_bounds(NodeIndex node) const;
  void fill_rects(Response& response) const;
  void fill_rects(Response& response, NodeIndex hint) const;
  std::optional<PreviousText> previous_text(Id id) const;
  // A window point in the node's untransformed space; unchanged when the node is unknown or its
  // transform cannot be undone.
  Vec2 to_layout_space(Id id, Vec2 point) const;
};

}  // namespace tovu_ui::frame
