/*
 * Draws diagnostic outlines from a frame's finished rectangles, in two independent passes over its
 * nodes. The first tints padding and outlines bounds; the second outlines nodes that sense input,
 * and so lands on top when both are on. Node i and rectangle i belong together.
 */
#include "tovu_ui/paint/debug_overlay.h"

#include "tovu_gfx/path/path_builder.h"

namespace tovu_ui::paint {
namespace {

using tovu_core::color::Color;
using tovu_core::geom::Rect;

constexpr Color kPaddingTint{0.2f, 0.7f, 0.3f, 0.3f};
constexpr Color kBoundsOutline{0.85f, 0.2f, 0.75f, 0.9f};
constexpr Color kSensingOutline{1.0f, 0.6f, 0.0f, 0.95f};

Rect inset(const Rect& r, float top, float right, float bottom, float left) {
  return Rect{{r.min.x + left, r.min.y + top}, {r.max.x - right, r.max.y - bottom}};
}

tovu_gfx::StrokeStyle line(float width) {
  return {.width = width,
          .miter_limit = 4,
          .cap = tovu_gfx::LineCap::Butt,
          .join = tovu_gfx::LineJoin::Miter,
          .dash = std::nullopt};
}

}  // namespace

void DebugOverlay::paint(tovu_gfx::Canvas& canvas, const frame::RetainedFrame& frame) const {
  const auto& nodes = frame.tree.nodes;
  if (show_boxes) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const style::ResolvedStyle& s = *nodes[i].style;
      const Rect r = frame.rects.rects.at(i);
      const auto& b = s.border.widths;
      const auto& p = s.padding;
      Rect pad = inset(r, b[0], b[1], b[2], b[3]);
      Rect content = inset(pad, p[0], p[1], p[2], p[3]);
      bool padded = p[0] != 0 || p[1] != 0 || p[2] != 0 || p[3] != 0;
      // Padding larger than the box would turn the content rectangle inside out, so such a node
      // gets its outline but no tint.
      if (padded && content.max.x > content.min.x && content.max.y > content.min.y) {
        tovu_gfx::PathBuilder band;
        band.add_rect(pad).add_rect(content);
        tovu_gfx::Path path = band.build();
        // Even-odd filling leaves the content uncovered, because points there lie inside both
        // rectangles.
        path.fill_rule = tovu_gfx::FillRule::EvenOdd;
        canvas.fill(tovu_gfx::Paint::solid(kPaddingTint), std::move(path));
      }
      // A stroke is centred on its path, so half a unit of inset keeps the 1-wide line just inside
      // the bounds.
      canvas.stroke(tovu_gfx::Paint::solid(kBoundsOutline), inset(r, 0.5f, 0.5f, 0.5f, 0.5f),
                    line(1));
    }
  }
  if (show_senses) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const Senses& s = nodes[i].senses;
      if (!(s.click || s.drag || s.hover || s.focus || s.scroll)) continue;
      // Inset by half its width of 2, so this line too stays within the bounds.
      canvas.stroke(tovu_gfx::Paint::solid(kSensingOutline),
                    inset(frame.rects.rects.at(i), 1, 1, 1, 1), line(2));
    }
  }
}

}  // namespace tovu_ui::paint
