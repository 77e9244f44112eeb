#include "tovu_core/geom/rounded_rect.h"

#include <cmath>
#include <limits>

namespace tovu_core::geom {

namespace {

// A side over the sum of its two radii; a zero sum never constrains.
float fit(float side, float r0, float r1) {
  float sum = r0 + r1;
  return sum == 0 ? std::numeric_limits<float>::infinity() : side / sum;
}

// make past the early answers, on the radii as four values: working on the array passed in,
// the compiler read it back from the stack as one vector that spans the two halves it was stored
// as, a load that waits for both stores to drain.
[[gnu::noinline]] RoundedRect fitted(const Rect& rect, float w, float h, float r0, float r1,
                                     float r2, float r3) {
  RoundedRect rr{
      rect,
      {r0 > 0 ? std::min(r0, MAX_RADIUS) : 0.0f, r1 > 0 ? std::min(r1, MAX_RADIUS) : 0.0f,
       r2 > 0 ? std::min(r2, MAX_RADIUS) : 0.0f, r3 > 0 ? std::min(r3, MAX_RADIUS) : 0.0f}};
  auto& r = rr.radii;
  float f =
      std::min({fit(w, r[0], r[1]), fit(h, r[1], r[2]), fit(w, r[2], r[3]), fit(h, r[0], r[3])});
  if (f < 1) {
    for (float& x : r) x *= f;
  }
  return rr;
}

}  // namespace

RoundedRect RoundedRect::make(const Rect& rect, std::array<float, 4> radii) {
  float w = rect.width();
  float h = rect.height();
  if (!(w > 0) || !(h > 0)) return RoundedRect{rect, {0, 0, 0, 0}};
  // Square corners, most boxes' own, have nothing to fit.
  if (!(radii[0] > 0) && !(radii[1] > 0) && !(radii[2] > 0) && !(radii[3] > 0)) {
    return RoundedRect{rect, {0, 0, 0, 0}};
  }
  return fitted(rect, w, h, radii[0], radii[1], radii[2], radii[3]);
}

RoundedRect RoundedRect::inset(float top, float right, float bottom, float left) const {
  Rect r{{rect.min.x + left, rect.min.y + top}, {rect.max.x - right, rect.max.y - bottom}};
  const float side[4][2] = {{top, left}, {top, right}, {bottom, right}, {bottom, left}};
  std::array<float, 4> out{};
  for (int i = 0; i < 4; ++i) {
    if (radii[i] > 0) out[i] = std::max(radii[i] - std::max(side[i][0], side[i][1]), 0.0f);
  }
  return make(r, out);
}

RoundedRect RoundedRect::expand(float d) const {
  Rect r{{rect.min.x - d, rect.min.y - d}, {rect.max.x + d, rect.max.y + d}};
  std::array<float, 4> out{};
  for (int i = 0; i < 4; ++i) {
    if (radii[i] > 0) out[i] = std::max(radii[i] + d, 0.0f);
  }
  return make(r, out);
}

bool RoundedRect::contains(Vec2 p) const {
  if (!rect.contains(p)) return false;
  const Vec2 centre[4] = {{rect.min.x + radii[0], rect.min.y + radii[0]},
                          {rect.max.x - radii[1], rect.min.y + radii[1]},
                          {rect.max.x - radii[2], rect.max.y - radii[2]},
                          {rect.min.x + radii[3], rect.max.y - radii[3]}};
  const bool left_side[4] = {true, false, false, true};
  const bool top_side[4] = {true, true, false, false};
  for (int i = 0; i < 4; ++i) {
    Vec2 c = centre[i];
    bool beyond_x = left_side[i] ? p.x < c.x : p.x > c.x;
    bool beyond_y = top_side[i] ? p.y < c.y : p.y > c.y;
    if (!beyond_x || !beyond_y) continue;
    float dx = p.x - c.x;
    float dy = p.y - c.y;
    if (dx * dx + dy * dy > radii[i] * radii[i]) return false;
  }
  return true;
}

}  // namespace tovu_core::geom
