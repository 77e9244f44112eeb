/*
 * Reduces a simple stroke to device-space outlines and then to the pixel bands worth shading.
 * AnalyticBorder::make turns down what the ring form can't express, then grows and shrinks the
 * shape by half the line width and maps the results to device space. The bands method works from
 * those stored outlines alone, so one border can be cut against several clips.
 */
#include "tovu_gfx/raster/analytic_border.h"

#include <algorithm>
#include <cmath>

#include "tovu_gfx/raster/device_space.h"

namespace tovu_gfx::raster {

namespace {

// Strict comparisons, so a rectangle with a NaN edge counts as having no area.
bool has_area(const Rect& r) {
  return r.max.x > r.min.x && r.max.y > r.min.y;
}

bool finite(const Rect& r) {
  return std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.max.x) &&
         std::isfinite(r.max.y);
}

Rect spanned(Vec2 corner, float dx, float dy) {
  Vec2 other{corner.x + dx, corner.y + dy};
  return {{std::min(corner.x, other.x), std::min(corner.y, other.y)},
          {std::max(corner.x, other.x), std::max(corner.y, other.y)}};
}

Rect map_box(const Rect& r, const Transform& t) {
  Vec2 corners[4] = {t.apply(r.min), t.apply({r.max.x, r.min.y}), t.apply(r.max),
                     t.apply({r.min.x, r.max.y})};
  return point_bounds(corners, 4);
}

// The pixels an outline touches: floor of its minimum corner to ceil of its maximum.
PixelRect pixel_bounds(const Rect& r) {
  return {floor_i32(r.min.x), floor_i32(r.min.y), ceil_i32(r.max.x), ceil_i32(r.max.y)};
}

}  // namespace

void join_overlaps(const RoundedRect& shape, float half, std::array<Rect, 4>& out) {
  const Rect& r = shape.rect;
  const Vec2 corners[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
  const float dx[4] = {half, -half, -half, half};
  const float dy[4] = {half, half, -half, -half};
  for (int i = 0; i < 4; ++i) {
    // The signed offsets point into the shape and spanned sorts the ends: corner (10, 0) with half
    // 1 gives (9, 0) to (10, 1).
    out[i] = shape.radii[i] > 0 ? Rect{} : spanned(corners[i], dx[i], dy[i]);
  }
}

std::optional<AnalyticBorder> AnalyticBorder::make(const Shape& shape, const StrokeStyle& stroke,
                                                   const Transform& t) {
  if (!std::isfinite(stroke.width) || !(stroke.width > 0) || stroke.dash) return std::nullopt;
  RoundedRect r;
  if (const Rect* rect = std::get_if<Rect>(&shape)) {
    r.rect = *rect;
  } else if (const RoundedRect* rr = std::get_if<RoundedRect>(&shape)) {
    r = *rr;
  } else {
    return std::nullopt;
  }
  if (!has_area(r.rect) || !finite(r.rect)) return std::nullopt;
  const auto& q = r.radii;
  bool any_square = q[0] == 0 || q[1] == 0 || q[2] == 0 || q[3] == 0;
  // A right-angled miter is √2 times the line width, so a squared limit below 2 would cut the
  // corner off. The negated test also turns down NaN.
  if (any_square &&
      (stroke.join != LineJoin::Miter || !(stroke.miter_limit * stroke.miter_limit >= 2.0f))) {
    return std::nullopt;
  }
  bool all_square = q[0] == 0 && q[1] == 0 && q[2] == 0 && q[3] == 0;
  if (t.b != 0 || t.c != 0) return std::nullopt;
  // Each corner has a single radius, which unequal scales would stretch into an ellipse.
  if (!all_square && !(t.a > 0 && t.d == t.a)) return std::nullopt;

  float half = stroke.width * 0.5f;
  AnalyticBorder border;
  RoundedRect shrunk = r.expand(-half);
  // A line of width 12 around a box 10 wide leaves no inside; inner then stays zero and bands
  // returns the whole box.
  if (has_area(shrunk.rect)) border.inner = rounded_rect_to_device(shrunk, t);
  border.outer = rounded_rect_to_device(r.expand(half), t);
  join_overlaps(r, half, border.overlaps);
  for (Rect& o : border.overlaps) o = map_box(o, t);
  return border;
}

std::array<std::optional<PixelRect>, 8> AnalyticBorder::bands(const PixelRect& clip) const {
  std::array<std::optional<PixelRect>, 8> out;
  PixelRect p = clip.intersect(pixel_bounds(outer.rect));
  if (p.is_empty()) return out;
  out[0] = p;
  const Rect& in = inner.rect;
  if (!has_area(in)) return out;
  const auto& q = inner.radii;
  // Each side moves in by the larger radius of its two corners, then rounds inward so that the
  // hole holds whole pixels only.
  PixelRect hole{ceil_i32(double{in.min.x} + std::fmax(q[0], q[3])),
                 ceil_i32(double{in.min.y} + std::fmax(q[0], q[1])),
                 floor_i32(double{in.max.x} - std::fmax(q[1], q[2])),
                 floor_i32(double{in.max.y} - std::fmax(q[3], q[2]))};
  if (hole.is_empty()) return out;
  PixelRect h = hole.intersect(p);
  if (h.is_empty()) return out;
  out[0].reset();
  // Edge bands stop at the straight inner edge, not at the hole. With outer 0..20, inner 2..18 and
  // radius 4, the hole is 6..14 and the top band covers rows 0..2, leaving out rows 2..6 between
  // the corners.
  std::int32_t ix0 = ceil_i32(in.min.x), iy0 = ceil_i32(in.min.y);
  std::int32_t ix1 = floor_i32(in.max.x), iy1 = floor_i32(in.max.y);
  if (hole.y0 > p.y0 && hole.x0 > p.x0) out[0] = PixelRect{p.x0, p.y0, h.x0, h.y0};
  if (hole.y0 > p.y0 && p.x1 > hole.x1) out[1] = PixelRect{h.x1, p.y0, p.x1, h.y0};
  if (p.x1 > hole.x1 && p.y1 > hole.y1) out[2] = PixelRect{h.x1, h.y1, p.x1, p.y1};
  if (hole.x0 > p.x0 && p.y1 > hole.y1) out[3] = PixelRect{p.x0, h.y1, h.x0, p.y1};
  if (p.y0 < iy0) out[4] = PixelRect{h.x0, p.y0, h.x1, iy0};
  if (ix1 < p.x1) out[5] = PixelRect{ix1, h.y0, p.x1, h.y1};
  if (iy1 < p.y1) out[6] = PixelRect{h.x0, iy1, h.x1, p.y1};
  if (p.x0 < ix0) out[7] = PixelRect{p.x0, h.y0, ix0, h.y1};
  return out;
}

}  // namespace tovu_gfx::raster
