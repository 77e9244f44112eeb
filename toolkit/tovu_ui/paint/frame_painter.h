#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tovu_gfx/display/canvas.h"
#include "tovu_gfx/path/path_builder.h"
#include "tovu_text/text_context.h"
#include "tovu_ui/frame/retained_frame.h"
#include "tovu_ui/paint/exit_ghosts.h"
#include "tovu_ui/paint/painter_memory.h"
#include "tovu_ui/style/resolve.h"

namespace tovu_ui::paint {

using tovu_core::geom::RoundedRect;

// Records one frame's nodes on a canvas, layer by layer, handing the drawings of nodes with
// an exit motion to the ghosts.
class FramePainter {
 public:
  FramePainter(const frame::RetainedFrame& frame, tovu_text::TextContext& text,
               tovu_gfx::Canvas& canvas, ExitGhosts& ghosts, PainterMemory& memory, float scale)
      : id_stack_(ghosts.open_captures),
        frame_(frame),
        text_(text),
        canvas_(canvas),
        ghosts_(ghosts),
        memory_(memory),
        scale_(scale) {}

  void paint_subtree(NodeIndex node, std::uint8_t layer);
  // Per node, where its subtree can leave ink in layout space (none: anywhere). A subtree whose
  // ink falls outside the open clips is skipped; without these nothing is. `layers`, when it has
  // one per node, is each node's layer: read there, a skipped child's node is never read.
  void cull_with(std::span<const std::optional<Rect>> ink,
                 std::span<const std::uint8_t> layers = {}) {
    ink_ = ink;
    layers_ = layers;
  }

 private:
  // Where the node's parent left the canvas: what a ghost of the node is drawn under.
  struct Outer {
    Transform transform;
    std::optional<Rect> clip;
  };
  // A node with an entrance: its look this frame around the rest.
  void paint_entering(NodeIndex index, const frame::Node& n, const Rect& r, std::uint8_t layer,
                      const Outer& outer);
  // The node in style `s`, its children and, with an exit motion, its capture; `outer` none when
  // the canvas is still as the parent left it.
  void paint_styled(NodeIndex index, const frame::Node& n, const style::ResolvedStyle& s,
                    const Rect& r, std::uint8_t layer, const Outer* outer);

  // The captured nodes being painted, innermost last.
  std::vector<Id>& id_stack_;
  std::span<const std::optional<Rect>> ink_;
  std::span<const std::uint8_t> layers_;
  const frame::RetainedFrame& frame_;
  tovu_text::TextContext& text_;
  tovu_gfx::Canvas& canvas_;
  ExitGhosts& ghosts_;
  PainterMemory& memory_;  // border rings kept from frame to frame
  float scale_;
};

// std::fmin and std::fmax as the C library answers them on this target (a NaN operand loses,
// equal operands give the second), without a call: bounding ink makes thousands per frame.
inline float float_min(float a, float b) {
  return (a < b || b != b) ? a : b;
}
inline float float_max(float a, float b) {
  return (a > b || b != b) ? a : b;
}

// The bounds of four corners, folded in order with float_min and float_max.
inline Rect corner_bounds_plain(const tovu_core::geom::Vec2 (&c)[4]) {
  return {{float_min(float_min(float_min(c[0].x, c[1].x), c[2].x), c[3].x),
           float_min(float_min(float_min(c[0].y, c[1].y), c[2].y), c[3].y)},
          {float_max(float_max(float_max(c[0].x, c[1].x), c[2].x), c[3].x),
           float_max(float_max(float_max(c[0].y, c[1].y), c[2].y), c[3].y)}};
}
// The same bit for bit. Without a NaN the fold is plain comparisons, which compile to min and max
// instructions: the branches of the NaN tests mispredict on culling's every other node.
inline Rect corner_bounds(const tovu_core::geom::Vec2 (&c)[4]) {
  // NaN in any corner makes the sum NaN (as may infinities of both signs: the plain fold then).
  const float sum = c[0].x + c[1].x + c[2].x + c[3].x + c[0].y + c[1].y + c[2].y + c[3].y;
  if (sum != sum) return corner_bounds_plain(c);
  auto lo = [](float a, float b) { return a < b ? a : b; };
  auto hi = [](float a, float b) { return a > b ? a : b; };
  return {{lo(lo(lo(c[0].x, c[1].x), c[2].x), c[3].x), lo(lo(lo(c[0].y, c[1].y), c[2].y), c[3].y)},
          {hi(hi(hi(c[0].x, c[1].x), c[2].x), c[3].x), hi(hi(hi(c[0].y, c[1].y), c[2].y), c[3].y)}};
}

// Whether a subtree inking `ink` (in layout space) under `transform` leaves nothing inside the
// open clip: bounded as the canvas bounds its clips, translations without the four-corner fold.
[[gnu::always_inline]] inline bool hidden_by(const Transform& transform, const Rect& ink,
                                             const Rect& clip) {
#if defined(__SSE2__)
  // Four lanes at a time where transformed_bounds takes its short route.
  if (__m128 b; tovu_gfx::moved_bounds(transform, ink, b)) {
    const __m128 c = _mm_loadu_ps(&clip.min.x);
    // b max < clip min, and clip max < b min, in one comparison.
    const __m128 apart = _mm_cmplt_ps(_mm_shuffle_ps(b, c, _MM_SHUFFLE(3, 2, 3, 2)),
                                      _mm_shuffle_ps(c, b, _MM_SHUFFLE(1, 0, 1, 0)));
    return _mm_movemask_ps(apart) != 0 || clip.is_empty();
  }
#endif
  const Rect b = tovu_gfx::transformed_bounds(transform, ink);
  return b.max.x < clip.min.x || clip.max.x < b.min.x || b.max.y < clip.min.y ||
         clip.max.y < b.min.y || clip.is_empty();
}
// The same from the corners folded in order: the plain route. The folds differ from the canvas's
// only in which of two equal zeros they keep, which no comparison tells apart.
inline bool hidden_by_plain(const Transform& t, const Rect& ink, const Rect& clip) {
  const tovu_core::geom::Vec2 corners[] = {t.apply(ink.min), t.apply({ink.max.x, ink.min.y}),
                                           t.apply(ink.max), t.apply({ink.min.x, ink.max.y})};
  const Rect b = corner_bounds_plain(corners);
  return b.max.x < clip.min.x || clip.max.x < b.min.x || b.max.y < clip.min.y ||
         clip.max.y < b.min.y || clip.is_empty();
}

// RoundedRect::make(r, radii) and box.inset(top, right, bottom, left), with square corners (most
// boxes' own) answered here instead of in a call: nothing to fit, the box only moves in.
inline bool square_corners(const std::array<float, 4>& radii) {
  return !(radii[0] > 0) && !(radii[1] > 0) && !(radii[2] > 0) && !(radii[3] > 0);
}
inline RoundedRect rounded_box(const Rect& r, const std::array<float, 4>& radii) {
  if (square_corners(radii)) return RoundedRect{r, {0, 0, 0, 0}};
  return RoundedRect::make(r, radii);
}
inline RoundedRect inset_box(const RoundedRect& box, float top, float right, float bottom,
                             float left) {
  if (!square_corners(box.radii)) return box.inset(top, right, bottom, left);
  const Rect& r = box.rect;
  return RoundedRect{{{r.min.x + left, r.min.y + top}, {r.max.x - right, r.max.y - bottom}},
                     {0, 0, 0, 0}};
}

// Where each node's subtree can leave ink, as FramePainter::cull_with takes it. Unknown (none)
// for transforms, motions, drawings and editors, and always for a subtree with an exit motion,
// whose drawing its ghost must keep.
void ink_bounds(const frame::RetainedFrame& frame, std::vector<std::optional<Rect>>& out);
// The same reading every node twice, down and back up, and bounding all content even where a
// clip hides it: the plain route tests compare with.
void ink_bounds_plain(const frame::RetainedFrame& frame, std::vector<std::optional<Rect>>& out);

// Whether painting `now` records what painting `before` recorded, both without ghosts: the same
// nodes in the same tree and places, looking alike, with alike content and the very text
// layouts. A node with an entrance or an exit motion never paints alike (it draws by time, and
// hands its drawing to the ghosts). Looks are told apart by value, or by address alone for the
// stable looks `memo` keeps, which stay as they are while they stand.
bool paints_alike(const frame::RetainedFrame& now, const frame::RetainedFrame& before,
                  const style::ResolveMemo& memo);

// The seven layers of a frame and their ghosts, roots in node order; `memory` keeps what one
// frame's painting hands the next.
void paint_frame(const frame::RetainedFrame& frame, tovu_text::TextContext& text,
                 tovu_gfx::Canvas& canvas, ExitGhosts& ghosts, PainterMemory& memory, float scale);

void paint_backdrop_blur(tovu_gfx::Canvas& canvas, const Rect& rect,
                         const style::ResolvedStyle& style);

// The inner edge of a border ring of unequal widths (top, right, bottom, left) as one closed
// sub-path; filled even-odd after the outer box it leaves the ring.
tovu_gfx::PathBuilder& add_border_hole(tovu_gfx::PathBuilder& path, const RoundedRect& outer,
                                       const std::array<float, 4>& widths);

void paint_content(tovu_gfx::Canvas& canvas, tovu_text::TextContext& text, const frame::Node& node,
                   const Rect& rect, const tovu_text::layout::TextLayout* layout, float scale);

void paint_text_shadows(tovu_gfx::Canvas& canvas, tovu_text::TextContext& text,
                        std::span<const style::TextShadow> shadows,
                        const tovu_text::layout::TextLayout& layout, float x, float y);

}  // namespace tovu_ui::paint
