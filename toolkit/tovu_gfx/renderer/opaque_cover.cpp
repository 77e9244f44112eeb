/*
 * Finds pixels that later fills are sure to hide. find() replays the commands with a stack of
 * transforms and a stack of clip rectangles, each holding the starting state at its bottom. A
 * qualifying fill is mapped to device pixels, shrunk by inside() and cut to the top clip by add().
 * A fill that cannot be shown to cover its pixels adds no rectangle, since a missing one only
 * costs extra painting while a wrong one would leave stale pixels.
 */
#include "tovu_gfx/renderer/opaque_cover.h"

#include <algorithm>
#include <cmath>

#include "tovu_gfx/path/path.h"
#include "tovu_gfx/raster/paint_shader.h"

namespace tovu_gfx::renderer {

namespace {

// The whole pixels inside [lo, hi] less a pixel of margin each side; empty when not finite.
PixelRect inside(Vec2 lo, Vec2 hi) {
  if (!std::isfinite(lo.x) || !std::isfinite(lo.y) || !std::isfinite(hi.x) ||
      !std::isfinite(hi.y)) {
    return {};
  }
  auto in = [](double v) { return saturate_i32(v); };
  // Computed in double because a large float cannot hold a step of one pixel. From 10.2 to 20.7
  // the result runs from 12 to 19.
  const PixelRect r{in(std::ceil(double{lo.x}) + 1), in(std::ceil(double{lo.y}) + 1),
                    in(std::floor(double{hi.x}) - 1), in(std::floor(double{hi.y}) - 1)};
  return r.is_empty() ? PixelRect{} : r;
}

bool axis_aligned(const Transform& t) {
  return t.b == 0 && t.c == 0;
}

}  // namespace

void OpaqueCover::add(const PixelRect& covered) {
  const PixelRect r = covered.intersect_or_zero(clips_.back());
  if (!r.is_empty() && rects_.size() < kMaxRects) rects_.push_back(r);
}

void OpaqueCover::find(std::span<const DrawCmd> rest, const Transform& t, const PixelRect& bounds) {
  rects_.clear();
  transforms_.assign(1, t);
  clips_.assign(1, bounds);
  for (const DrawCmd& command : rest) {
    if (rects_.size() == kMaxRects) return;
    if (std::holds_alternative<cmd::BackdropBlur>(command) ||
        std::holds_alternative<cmd::PushLayer>(command) ||
        std::holds_alternative<cmd::PopLayer>(command)) {
      return;
    }
    const Transform& now = transforms_.back();
    if (const auto* p = std::get_if<cmd::PushTransform>(&command)) {
      // The product is complete before push_back can move the stack and leave `now` dangling.
      transforms_.push_back(p->transform.then(now));
    } else if (std::holds_alternative<cmd::PopTransform>(command)) {
      if (transforms_.size() == 1) return;
      transforms_.pop_back();
    } else if (const auto* c = std::get_if<cmd::PushClip>(&command)) {
      // Stays empty for any other shape or a rotated rectangle, so fills add nothing until the
      // matching PopClip.
      PixelRect full;
      const Rect* rect = std::get_if<Rect>(&c->shape);
      if (rect && axis_aligned(now)) {
        // A negative scale swaps the corners, so they are sorted again.
        const Vec2 p = now.apply(rect->min), q = now.apply(rect->max);
        full = inside({std::min(p.x, q.x), std::min(p.y, q.y)},
                      {std::max(p.x, q.x), std::max(p.y, q.y)})
                   .intersect_or_zero(clips_.back());
      }
      clips_.push_back(full);
    } else if (std::holds_alternative<cmd::PopClip>(command)) {
      if (clips_.size() == 1) return;
      clips_.pop_back();
    } else if (const auto* f = std::get_if<cmd::Fill>(&command)) {
      const Rect* rect = std::get_if<Rect>(&f->shape);
      const RoundedRect* rounded = std::get_if<RoundedRect>(&f->shape);
      if (rounded) rect = &rounded->rect;
      if (!rect || !axis_aligned(now) || f->paint.blend != BlendMode::SrcOver ||
          !std::holds_alternative<Color>(f->paint.source)) {
        continue;
      }
      const std::optional<std::uint32_t> pixel =
          raster::PaintShader::make(f->paint, now, *rect).solid_pixel();
      // The top byte is alpha; at 254 the pixels below would still show through.
      if (!pixel || *pixel >> 24 != 255) continue;
      const Vec2 corners[4] = {now.apply(rect->min), now.apply({rect->max.x, rect->min.y}),
                               now.apply(rect->max), now.apply({rect->min.x, rect->max.y})};
      const Rect box = point_bounds(corners, 4);
      if (!rounded) {
        add(inside(box.min, box.max));
        continue;
      }
      // A rounded rectangle covers the cross its corners leave whole: the box less its largest
      // radius, in device pixels, on two opposite sides at a time.
      const float largest = std::max(
          {rounded->radii[0], rounded->radii[1], rounded->radii[2], rounded->radii[3], 0.0f});
      // The larger scale serves both axes: radius 10 under scales 2 and 1 counts as 20, which can
      // only shrink the cross.
      const float r = largest * std::max(std::fabs(now.a), std::fabs(now.d));
      add(inside({box.min.x, box.min.y + r}, {box.max.x, box.max.y - r}));
      add(inside({box.min.x + r, box.min.y}, {box.max.x - r, box.max.y}));
    }
  }
}

}  // namespace tovu_gfx::renderer
