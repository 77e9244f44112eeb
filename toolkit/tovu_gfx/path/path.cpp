/*
 * Builds immutable paths and reads them back. Storage for a new path comes from allocate_block;
 * the caller fills in the lists and the bounds, and share() then hands the block over as const
 * data. The shape helpers gather their verbs and points in a PathBuilder, whose build() comes back
 * through from_lists. PathSegments walks the two lists in step, each verb taking its own number of
 * points.
 */
#include "tovu_gfx/path/path.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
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

// Needs n >= 1, which point_bounds ensures. An axis on which no point has a number stays NaN.
Rect point_bounds_plain(const Vec2* points, std::size_t n) {
  Rect r{points[0], points[0]};
  for (std::size_t i = 1; i < n; ++i) {
    fold_min(r.min.x, points[i].x);
    fold_min(r.min.y, points[i].y);
    fold_max(r.max.x, points[i].x);
    fold_max(r.max.y, points[i].y);
  }
  return r;
}

// Storage for a path's block, aligned for the head.
struct alignas(alignof(PathData)) BlockUnit {
  std::byte bytes[alignof(PathData)];
};

struct Block {
  // Owns the bytes; the three pointers below only look into them.
  std::shared_ptr<BlockUnit[]> storage;
  PathData* head;
  PathVerb* verbs;
  Vec2* points;

  // The aliasing constructor points at the head but shares ownership of the storage, so the last
  // Path copy frees the whole block.
  Path share() && {
    return Path{std::shared_ptr<const PathData>(std::move(storage), head), FillRule::NonZero};
  }
};

// The block is freed as plain units, so no PathData destructor runs. The points start straight
// after the head, whose size must therefore keep them aligned.
static_assert(std::is_trivially_destructible_v<PathData> && sizeof(PathData) % alignof(Vec2) == 0);

// Head, points and verbs in one allocation; the lists are left for the caller to fill.
Block allocate_block(std::size_t verb_count, std::size_t point_count) {
  const std::size_t bytes =
      sizeof(PathData) + point_count * sizeof(Vec2) + verb_count * sizeof(PathVerb);
  // Rounds up to whole units: with a 48-byte head aligned to 8, two points and two verbs take 48 +
  // 16 + 2 = 66 bytes, so 9 units.
  auto storage = std::make_shared_for_overwrite<BlockUnit[]>((bytes + sizeof(BlockUnit) - 1) /
                                                             sizeof(BlockUnit));
  std::byte* base = storage[0].bytes;
  auto* points = reinterpret_cast<Vec2*>(base + sizeof(PathData));
  // Verbs are single bytes, so they may start wherever the points end.
  auto* verbs = reinterpret_cast<PathVerb*>(points + point_count);
  auto* head = new (base) PathData{{verbs, verb_count}, {points, point_count}, Rect{}};
  return Block{std::move(storage), head, verbs, points};
}

}  // namespace

Rect point_bounds(const Vec2* points, std::size_t n) {
  if (n == 0) return Rect{};
  // Plain comparisons give the same folds unless the first point holds a NaN, which they
  // keep where the folds let the first number replace it.
  float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
  for (std::size_t i = 1; i < n; ++i) {
    const float x = points[i].x, y = points[i].y;
    x0 = x < x0 ? x : x0;
    y0 = y < y0 ? y : y0;
    x1 = x > x1 ? x : x1;
    y1 = y > y1 ? y : y1;
  }
  // Testing the minimums is enough, as the maximums start from the same values. For x values NaN,
  // 3, 1 the loop keeps NaN, while the second pass gives 1 to 3.
  if (x0 != x0 || y0 != y0) return point_bounds_plain(points, n);
  return Rect{{x0, y0}, {x1, y1}};
}

void path_points_exhausted(std::size_t needed, std::size_t held) {
  stop_program(fmt::format("path point index out of range: needs {} points, holds {}", needed, held));
}

Path Path::from_parts(std::vector<PathVerb> verbs, std::vector<Vec2> points) {
  return from_lists(verbs, points);
}

Path Path::from_lists(std::span<const PathVerb> verbs, std::span<const Vec2> points) {
  Block b = allocate_block(verbs.size(), points.size());
  std::uninitialized_copy(verbs.begin(), verbs.end(), b.verbs);
  std::uninitialized_copy(points.begin(), points.end(), b.points);
  b.head->bounds = point_bounds(points.data(), points.size());
  return std::move(b).share();
}

Path Path::rect(const Rect& r) { return PathBuilder().add_rect(r).build(); }
Path Path::rounded_rect(const RoundedRect& rr) { return PathBuilder().add_rounded_rect(rr).build(); }
Path Path::ellipse(Vec2 center, Vec2 radii) { return PathBuilder().add_ellipse(center, radii).build(); }
Path Path::line(Vec2 from, Vec2 to) {
  return PathBuilder().move_to(from.x, from.y).line_to(to.x, to.y).build();
}

Path Path::transform(const Transform& t) const {
  const std::size_t n = points().size();
  Block b = allocate_block(verbs().size(), n);
  std::uninitialized_copy(verbs().begin(), verbs().end(), b.verbs);
  for (std::size_t i = 0; i < n; ++i) new (b.points + i) Vec2(t.apply(points()[i]));
  // Measured from the mapped points, because mapping the old box could give a looser one under
  // rotation.
  b.head->bounds = point_bounds(b.points, n);
  Path out = std::move(b).share();
  // share() sets NonZero, so the rule has to be carried over.
  out.fill_rule = fill_rule;
  return out;
}

// The walker holds its own Path copy, which keeps the block alive.
PathSegments Path::segments() const { return PathSegments(*this); }

bool operator==(const Path& p, const Path& q) {
  if (p.fill_rule != q.fill_rule) return false;
  // Two paths without data are equal, but a path without data differs from a built empty one.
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
  // Checked before a point is read. For Move then Quad, point_ goes 0, 1, 3; points left after the
  // last verb are ignored.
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
