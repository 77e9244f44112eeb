/*
 * Maps a rounded rectangle into device space in one function: the bounds of its four mapped
 * corners, then radii scaled to match and reduced to fit.
 */
#include "tovu_gfx/raster/device_space.h"

#include <cmath>

#include "tovu_gfx/path/path.h"

namespace tovu_gfx::raster {

using tovu_core::geom::MAX_RADIUS;
using tovu_core::geom::Rect;
using tovu_core::geom::RoundedRect;
using tovu_core::geom::Vec2;

RoundedRect rounded_rect_to_device(const RoundedRect& rr, const tovu_core::geom::Transform& t) {
  const Rect& r = rr.rect;
  Vec2 corners[4] = {t.apply(r.min), t.apply({r.max.x, r.min.y}), t.apply(r.max),
                     t.apply({r.min.x, r.max.y})};
  RoundedRect out{point_bounds(corners, 4), {0, 0, 0, 0}};
  float w = out.rect.width();
  float h = out.rect.height();
  if (!(w > 0) || !(h > 0)) return out;
  // Root of the determinant's size: scaling by 2 and 8 multiplies radii by 4.
  float s = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
  for (int i = 0; i < 4; ++i) {
    float scaled = rr.radii[i] * s;
    out.radii[i] = scaled > 0 ? std::fmin(scaled, MAX_RADIUS) : 0.0f;
  }
  const auto& q = out.radii;
  // 0/0 for two zero radii is NaN and ignored by fmin.
  float f = std::fmin(std::fmin(w / (q[0] + q[1]), h / (q[1] + q[2])),
                      std::fmin(w / (q[2] + q[3]), h / (q[0] + q[3])));
  // Radii 80 and 120 on a 100 wide edge give f = 0.5, so 40 and 60 just meet.
  if (f < 1) {
    for (float& x : out.radii) x *= f;
  }
  return out;
}

}  // namespace tovu_gfx::raster
