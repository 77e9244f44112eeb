/*
 * Gathers verbs and points in two lists until build() copies them into a Path and resets the
 * builder. Shapes and arcs are reduced to move, line, cubic and close calls, so the rules for
 * subpaths sit in those few methods. They share three fields: current_ is empty until the first
 * point, start_ is where the latest subpath began, and closed_ tells whether the last verb was a
 * Close.
 */
#include "tovu_gfx/path/path_builder.h"

#include <cmath>

namespace tovu_gfx {

namespace {

// Outward normals of the top, right, bottom and left edges, clockwise on screen.
constexpr Vec2 DIRS[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

constexpr Vec2 turn(Vec2 v) { return {-v.y, v.x}; }

// More pieces than any sane arc needs; a hostile sweep must not loop for ever.
constexpr float MAX_ARC_PIECES = 65536;

}  // namespace

PathBuilder& PathBuilder::move_to(float x, float y) {
  Vec2 p{x, y};
  // A move straight after a move replaces it, so no empty subpath is left between them.
  if (!verbs_.empty() && verbs_.back() == PathVerb::Move) {
    points_.back() = p;
  } else {
    verbs_.push_back(PathVerb::Move);
    points_.push_back(p);
  }
  start_ = p;
  current_ = p;
  closed_ = false;
  return *this;
}

PathBuilder& PathBuilder::line_to(float x, float y) {
  if (!current_) return move_to(x, y);
  // Drawing on after a close opens a new subpath at the old start, with a Move of its own.
  if (closed_) move_to(start_.x, start_.y);
  verbs_.push_back(PathVerb::Line);
  points_.push_back({x, y});
  current_ = Vec2{x, y};
  return *this;
}

// With no current point the curve starts at its own first control point.
PathBuilder& PathBuilder::prepare_curve(float c1x, float c1y) {
  if (!current_) {
    move_to(c1x, c1y);
  } else if (closed_) {
    move_to(start_.x, start_.y);
  }
  closed_ = false;
  return *this;
}

PathBuilder& PathBuilder::quad_to(float cx, float cy, float x, float y) {
  prepare_curve(cx, cy);
  verbs_.push_back(PathVerb::Quad);
  points_.push_back({cx, cy});
  points_.push_back({x, y});
  current_ = Vec2{x, y};
  return *this;
}

PathBuilder& PathBuilder::cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  prepare_curve(c1x, c1y);
  verbs_.push_back(PathVerb::Cubic);
  points_.push_back({c1x, c1y});
  points_.push_back({c2x, c2y});
  points_.push_back({x, y});
  current_ = Vec2{x, y};
  return *this;
}

PathBuilder& PathBuilder::close() {
  // Nothing to close before the first point, and a second close in a row adds no verb.
  if (!current_ || closed_) return *this;
  verbs_.push_back(PathVerb::Close);
  current_ = start_;
  closed_ = true;
  return *this;
}

Path PathBuilder::build() {
  // Copied out, so a reused builder keeps its room.
  Path p = Path::from_lists(verbs_, points_);
  verbs_.clear();
  points_.clear();
  current_.reset();
  closed_ = false;
  start_ = {};
  return p;
}

PathBuilder& PathBuilder::add_rect(const Rect& r) {
  move_to(r.min.x, r.min.y);
  line_to(r.max.x, r.min.y);
  line_to(r.max.x, r.max.y);
  line_to(r.min.x, r.max.y);
  return close();
}

// The two cubics of a quarter circle from a to b (unit directions) around centre, with the
// x and y radii applied to the unit-circle points.
void PathBuilder::corner_cubics(Vec2 centre, float rx, float ry, Vec2 a, Vec2 b) {
  // The bisector has unit length only when a and b are perpendicular, and b must equal turn(a) for
  // the handles to point along the arc. The current point must already be at(a). For a = (1, 0), b
  // = (0, 1) and unit radii, the first handle is (1, 0.265) and the middle point (0.707, 0.707).
  Vec2 m = (a + b) * 0.70710677f;
  auto at = [&](Vec2 q) { return Vec2{centre.x + rx * q.x, centre.y + ry * q.y}; };
  Vec2 p1 = at(a + KAPPA_45 * turn(a));
  Vec2 p2 = at(m - KAPPA_45 * turn(m));
  Vec2 p3 = at(m);
  cubic_to(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
  Vec2 q1 = at(m + KAPPA_45 * turn(m));
  Vec2 q2 = at(b - KAPPA_45 * turn(b));
  Vec2 q3 = at(b);
  cubic_to(q1.x, q1.y, q2.x, q2.y, q3.x, q3.y);
}

PathBuilder& PathBuilder::add_rounded_rect(const RoundedRect& rr) {
  const auto& rad = rr.radii;
  if (rad[0] == 0 && rad[1] == 0 && rad[2] == 0 && rad[3] == 0) return add_rect(rr.rect);
  const Rect& b = rr.rect;
  const Vec2 corners[4] = {{b.min.x, b.min.y}, {b.max.x, b.min.y}, {b.max.x, b.max.y},
                           {b.min.x, b.max.y}};
  move_to(b.min.x + rad[0], b.min.y);
  // Starting on the top edge past corner 0 leaves that corner for last, so its curve ends where
  // the outline began.
  for (int k : {1, 2, 3, 0}) {
    float r = rad[k];
    // The directions from the centre to where the corner's curve begins and ends. For k = 1 they
    // are (0, -1) and (1, 0): with a rectangle from 0 to 10 and radius 2, the centre is (8, 2) and
    // the curve runs from (8, 0) to (10, 2).
    Vec2 in = DIRS[k ^ 2];
    Vec2 out = DIRS[(k + 3) % 4];
    Vec2 centre = corners[k] - r * (in + out);
    Vec2 from = centre + r * in;
    // Leaves out the zero-length side when two radii use up a whole edge.
    if (!current_ || !(*current_ == from)) line_to(from.x, from.y);
    if (r > 0) corner_cubics(centre, r, r, in, out);
  }
  return close();
}

PathBuilder& PathBuilder::add_ellipse(Vec2 c, Vec2 radii) {
  move_to(c.x + radii.x, c.y);
  for (int j = 1; j <= 4; ++j) corner_cubics(c, radii.x, radii.y, DIRS[j - 1], DIRS[j % 4]);
  return close();
}

PathBuilder& PathBuilder::arc(float cx, float cy, float r, float start, float sweep) {
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) ||
      !std::isfinite(start + sweep)) {
    return *this;
  }
  // Joins the arc to the open subpath, or starts one; a zero sweep adds nothing more.
  line_to(cx + r * std::cos(start), cy + r * std::sin(start));
  int n = 0;
  if (sweep != 0) {
    // One piece per 45 degrees or part of it. The small subtraction stops rounding from adding a
    // piece: a quarter turn gives 2, a sweep of 1.6 gives 3.
    float pieces = std::ceil(std::fabs(sweep) / 0.7853982f - 0.0001f);
    n = static_cast<int>(std::clamp(pieces, 1.0f, MAX_ARC_PIECES));
  }
  return arc_pieces(cx, cy, r, start, sweep, n);
}

PathBuilder& PathBuilder::arc_pieces(float cx, float cy, float r, float start, float sweep,
                                     int n) {
  float step = sweep / static_cast<float>(std::max(n, 1));
  // The handle length for any step; 45 degrees gives about 0.2652, as in KAPPA_45. A negative
  // sweep makes it negative, which turns the handles round.
  float k = 1.3333334f * std::tan(step / 4);
  for (int i = 0; i < n; ++i) {
    // Angles are computed from start instead of summed, so rounding does not build up and
    // neighbouring pieces share the same end angle.
    float a0 = start + step * static_cast<float>(i);
    float a1 = start + step * static_cast<float>(i + 1);
    float c0 = std::cos(a0), s0 = std::sin(a0);
    float c1 = std::cos(a1), s1 = std::sin(a1);
    cubic_to(cx + r * (c0 - k * s0), cy + r * (s0 + k * c0), cx + r * (c1 + k * s1),
             cy + r * (s1 - k * c1), cx + r * c1, cy + r * s1);
  }
  return *this;
}

}  // namespace tovu_gfx
