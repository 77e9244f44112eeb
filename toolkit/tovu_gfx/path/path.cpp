#include "tovu_gfx/path/path.h"

#include <cmath>
#include <fmt/format.h>

#include "tovu_gfx/path/path_builder.h"
#include "tovu_gfx/stop.h"

namespace tovu_gfx {

namespace {

// fmin and fmax without the library call: a NaN candidate never wins, a NaN holder always
// gives way.
inline void fold_min(float& m, float v) {
  if (v < m || m != m) m = v;
}
inline void fold_max(float& m, float v) {
  if (v > m || m != m) m = v;
}

}  // namespace

Rect point_bounds(const Vec2* points, std::size_t n) {
  if (n == 0) return Rect{};
  Rect r{points[0], points[0]};
  for (std::size_t i = 1; i < n; ++i) {
    fold_min(r.min.x, points[i].x);
    fold_min(r.min.y, points[i].y);
    fold_max(r.max.x, points[i].x);
    fold_max(r.max.y, points[i].y);
  }
  return r;
}

void path_points_exhausted(std::size_t needed, std::size_t held) {
  stop_program(fmt::format("path point index out of range: needs {} points, holds {}", needed, held));
}

Path Path::from_parts(std::vector<PathVerb> verbs, std::vector<Vec2> points) {
  auto d = std::make_shared<PathData>();
  d->bounds = point_bounds(points.data(), points.size());
  d->verbs = std::move(verbs);
  d->points = std::move(points);
  return Path{std::move(d), FillRule::NonZero};
}

Path Path::rect(const Rect& r) { return PathBuilder().add_rect(r).build(); }
Path Path::rounded_rect(const RoundedRect& rr) { return PathBuilder().add_rounded_rect(rr).build(); }
Path Path::ellipse(Vec2 center, Vec2 radii) { return PathBuilder().add_ellipse(center, radii).build(); }
Path Path::line(Vec2 from, Vec2 to) {
  return PathBuilder().move_to(from.x, from.y).line_to(to.x, to.y).build();
}

Path Path::transform(const Transform& t) const {
  std::vector<Vec2> pts;
  pts.reserve(points().size());
  for (Vec2 p : points()) pts.push_back(t.apply(p));
  Path out = from_parts(verbs(), std::move(pts));
  out.fill_rule = fill_rule;
  return out;
}

PathSegments Path::segments() const { return PathSegments(*this); }

bool operator==(const Path& p, const Path& q) {
  if (p.fill_rule != q.fill_rule) return false;
  if (!p.data || !q.data) return p.data == q.data;
  const PathData& a = *p.data;
  const PathData& b = *q.data;
  return a.verbs == b.verbs && a.points == b.points && a.bounds == b.bounds;
}

std::optional<PathSegment> PathSegments::next() {
  const auto& verbs = path_.verbs();
  if (verb_ >= verbs.size()) return std::nullopt;
  PathVerb v = verbs[verb_++];
  const auto& pts = path_.points();
  std::size_t n = point_count(v);
  if (point_ + n > pts.size()) path_points_exhausted(point_ + n, pts.size());
  const Vec2* p = pts.data() + point_;
  point_ += n;
  switch (v) {
    case PathVerb::Move:
      return MoveTo{p[0]};
    case PathVerb::Line:
      return LineTo{p[0]};
    case PathVerb::Quad:
      return QuadTo{p[0], p[1]};
    case PathVerb::Cubic:
      return CubicTo{p[0], p[1], p[2]};
    case PathVerb::Close:
      break;
  }
  return Close{};
}

}  // namespace tovu_gfx
