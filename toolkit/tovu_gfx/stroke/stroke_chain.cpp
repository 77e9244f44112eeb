/*
 * Turns a polyline into the offset line on one side of it. assign() must come first, as it derives
 * the directions and lengths that the other two methods index; the far side of a stroke comes from
 * a second chain filled in reverse. start_offset() and append_side() have to pick their first
 * point by the same rule, or the contour would begin with a stray edge.
 */
#include "tovu_gfx/stroke/stroke_chain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tovu_gfx/stroke/stroke_cap.h"

namespace tovu_gfx {

namespace {

// Turns tighter than about 45 degrees towards the side may meet at the inner miter point.
constexpr float INNER_COS = 0.707f;

float dot(Vec2 p, Vec2 q) {
  return p.x * q.x + p.y * q.y;
}
// Positive when q turns from p towards normal_of(p): (1, 0) and (0, 1) give 1.
float cross(Vec2 p, Vec2 q) {
  return p.x * q.y - p.y * q.x;
}

// The inner miter point when the turn bends towards the side and both segments are long
// enough to hold it.
bool inner_miter(Vec2 p, Vec2 dp, Vec2 dn, float len_prev, float len_next, float w, Vec2& at) {
  float c = dot(dp, dn);
  if (!(cross(dp, dn) > 0) || !(c >= INNER_COS)) return false;
  float half = std::min(len_prev, len_next) / 2;
  // The left side is the square of w·tan(half the turn), the length the miter takes from each
  // segment. Half a segment is the limit because its other end may need as much: w = 3 and c = 0.8
  // take 1, so both segments must be at least 2 long.
  if (!(w * w * (1 - c) / (1 + c) <= half * half)) return false;
  at = p + (normal_of(dp) + normal_of(dn)) * (w / (1 + c));
  return true;
}

void line(PathBuilder& out, Vec2 p) {
  out.line_to(p.x, p.y);
}

void round_join(PathBuilder& out, Vec2 p, Vec2 dp, float sweep, float w) {
  if (sweep == 0) return;
  float start = std::atan2(dp.x, -dp.y);
  // One piece per eighth of a turn; the small subtraction keeps a half turn at 4 pieces when
  // rounding lands just above.
  float pieces = std::max(std::ceil(std::fabs(sweep) / 0.7853982f - 0.0001f), 1.0f);
  int n = static_cast<int>(std::min(pieces, 8.0f));
  out.arc_pieces(p.x, p.y, w, start, sweep, n);
}

}  // namespace

Vec2 segment_direction(Vec2 a, Vec2 b) {
  Vec2 v = b - a;
  float l2 = v.x * v.x + v.y * v.y;
  float l = std::sqrt(l2);
  if (!(l2 > 0) || !std::isfinite(l)) return {};
  return v / l;
}

void Chain::assign(std::span<const Vec2> pts, bool is_closed, bool reversed) {
  points.assign(pts.begin(), pts.end());
  if (reversed) std::reverse(points.begin(), points.end());
  closed = is_closed;
  std::size_t n = points.size();
  std::size_t segments = closed ? n : n - 1;
  dirs.clear();
  lengths.clear();
  for (std::size_t i = 0; i < segments; ++i) {
    Vec2 a = points[i], b = points[(i + 1) % n];
    dirs.push_back(segment_direction(a, b));
    Vec2 v = b - a;
    lengths.push_back(std::sqrt(v.x * v.x + v.y * v.y));
  }
}

Vec2 Chain::start_offset(float w) const {
  Vec2 p0 = points[0];
  if (!closed) return p0 + normal_of(dirs[0]) * w;
  Vec2 at;
  if (inner_miter(p0, dirs.back(), dirs[0], lengths.back(), lengths[0], w, at)) return at;
  return p0 + normal_of(dirs.back()) * w;
}

void Chain::append_side(PathBuilder& out, const StrokeStyle& style) const {
  const float w = style.width / 2;
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    Vec2 p = points[i];
    if (!closed && i == 0) {
      line(out, p + normal_of(dirs[0]) * w);
      continue;
    }
    if (!closed && i == n - 1) {
      line(out, p + normal_of(dirs[n - 2]) * w);
      continue;
    }
    std::size_t prev = i == 0 ? dirs.size() - 1 : i - 1;
    Vec2 dp = dirs[prev], dn = dirs[i];
    Vec2 at;
    if (inner_miter(p, dp, dn, lengths[prev], lengths[i], w, at)) {
      line(out, at);
      continue;
    }
    float c = dot(dp, dn);
    float s = cross(dp, dn);
    line(out, p + normal_of(dp) * w);
    // A U-turn also has s near 0, so c > 0 is needed to tell a straight run from it.
    if (c > 0 && std::fabs(s) <= 1e-6f) continue;
    if (s > 0) {
      line(out, p);
      line(out, p + normal_of(dn) * w);
      continue;
    }
    switch (style.join) {
      case LineJoin::Miter:
        // The left side is the squared miter ratio: a right angle has c = 0 and gives 2.
        if (2 / (1 + c) <= style.miter_limit * style.miter_limit) {
          line(out, p + (normal_of(dp) + normal_of(dn)) * (w / (1 + c)));
        }
        break;
      case LineJoin::Round:
        // For an exact U-turn atan2 could give +π and send the arc round the wrong side.
        round_join(out, p, dp, s == 0 ? -std::numbers::pi_v<float> : std::atan2(s, c), w);
        break;
      default:
        break;
    }
    line(out, p + normal_of(dn) * w);
  }
}

}  // namespace tovu_gfx
