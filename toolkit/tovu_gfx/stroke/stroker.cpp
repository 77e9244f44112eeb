/*
 * Builds the fillable outline of a stroke. stroke_outline() flattens the path, cuts each subpath
 * by the dash if there is one, and sends the pieces to append_polyline_outline() or append_dot(),
 * all into one builder. The former first drops points too close together, since a segment without
 * a direction has no side to offset, and then walks one chain forwards and one in reverse.
 */
#include "tovu_gfx/stroke/stroker.h"

#include <cmath>
#include <vector>

#include "tovu_gfx/path/flatten.h"
#include "tovu_gfx/stroke/stroke_cap.h"
#include "tovu_gfx/stroke/stroke_dash.h"
#include "tovu_gfx/stroke/stroke_chain.h"

namespace tovu_gfx {

namespace {

bool finite(Vec2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

float distance(Vec2 a, Vec2 b) {
  Vec2 v = b - a;
  return std::sqrt(v.x * v.x + v.y * v.y);
}

// Whether b is far enough from a to start a segment of its own.
bool apart(Vec2 a, Vec2 b, float tol) {
  return distance(a, b) > tol && !(segment_direction(a, b) == Vec2{});
}

}  // namespace

void append_polyline_outline(PathBuilder& out, std::span<const Vec2> points, bool closed,
                             const StrokeStyle& style, float tol) {
  const float w = style.width / 2;
  std::vector<Vec2> kept;
  Vec2 first{}, last{};
  bool any = false, last_dropped = false;
  for (Vec2 p : points) {
    if (!finite(p)) continue;
    if (!any) {
      first = p;
      kept.push_back(p);
      any = true;
    } else if (apart(kept.back(), p, tol)) {
      // Measured from the last kept point, so small steps add up: with tol 0.25 and steps of 0.1
      // along a line the third one is kept.
      kept.push_back(p);
      last_dropped = false;
    } else {
      last_dropped = true;
    }
    last = p;
  }
  if (!any) return;
  if (!closed && last_dropped) {
    // End exactly at the last point: give up kept points too close to it instead.
    while (kept.size() > 1 && !apart(kept.back(), last, tol)) kept.pop_back();
    // When only the first point is left, the last may still lie within tol of it; then a dot is
    // drawn.
    if (distance(kept.back(), last) > tol) kept.push_back(last);
  }
  if (closed) {
    while (kept.size() > 1 && !apart(kept.back(), kept.front(), tol)) kept.pop_back();
  }
  if (kept.size() < 2) {
    Vec2 d = segment_direction(first, last);
    append_dot(out, style.cap, first, d == Vec2{} ? Vec2{1, 0} : d, w);
    return;
  }
  Chain forward, reverse;
  forward.assign(kept, closed, false);
  reverse.assign(kept, closed, true);
  if (closed) {
    // The two sides run in opposite directions, so inside a simple loop their windings cancel and
    // the non-zero fill leaves a ring.
    for (const Chain* c : {&forward, &reverse}) {
      Vec2 s = c->start_offset(w);
      out.move_to(s.x, s.y);
      c->append_side(out, style);
      out.close();
    }
    return;
  }
  Vec2 s = forward.start_offset(w);
  out.move_to(s.x, s.y);
  // The order matters: each cap starts where the side before it ends and leads to the start of the
  // next, making one contour.
  forward.append_side(out, style);
  append_cap(out, style.cap, kept.back(), forward.dirs.back(), w);
  reverse.append_side(out, style);
  append_cap(out, style.cap, kept.front(), reverse.dirs.back(), w);
  out.close();
}

Path stroke_outline(const Path& path, const StrokeStyle& style, float tolerance) {
  PathBuilder out;
  if (!std::isfinite(style.width) || !(style.width > 0)) return out.build();
  Polylines lines;
  lines.flatten(path, Transform::IDENTITY, tolerance);
  std::optional<DashPattern> dash = DashPattern::from_dash(style);
  for (const SubpathRange& sub : lines.subpaths) {
    std::span<const Vec2> pts(lines.points.data() + sub.start, sub.end - sub.start);
    if (!dash) {
      append_polyline_outline(out, pts, sub.closed, style, tolerance);
      continue;
    }
    dash->cut(pts, sub.closed, [&](const DashPiece& piece) {
      if (const auto* dot = std::get_if<DashDot>(&piece)) {
        append_dot(out, style.cap, dot->point, dot->direction, style.width / 2);
      } else {
        const auto& poly = std::get<DashPolyline>(piece);
        append_polyline_outline(out, poly.points, poly.closed, style, tolerance);
      }
    });
  }
  return out.build();
}

}  // namespace tovu_gfx
