#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "tovu_text/opentype/glyf.h"

// What the glyph reader's parts share: the plain decoder (glyf/plain_route.cpp), the fast one
// (glyf/fast_route.cpp), and composites and the public calls (glyf.cpp). Not for use outside
// them.
namespace tovu_text::opentype {

// [SECTION] coordinates

// Bytes each flag's deltas take; fails when they run past the reader's data.
inline std::optional<std::size_t> coordinate_bytes(const Reader& r,
                                                   std::span<const std::uint8_t> flags,
                                                   std::uint8_t short_bit, std::uint8_t same_bit) {
  std::size_t needed = 0;
  for (std::uint8_t f : flags) needed += (f & short_bit) ? 1 : (f & same_bit) ? 0 : 2;
  if (needed > r.remaining()) return std::nullopt;
  return needed;
}

// `out(i, value)` receives each point's absolute value.
template <class Out>
const std::uint8_t* decode_deltas_plain(const std::uint8_t* p, std::span<const std::uint8_t> flags,
                                        std::uint8_t short_bit, std::uint8_t same_bit, Out out) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    std::uint8_t f = flags[i];
    if (f & short_bit) {
      std::uint32_t v = *p++;
      value += (f & same_bit) ? v : 0u - v;
    } else if (!(f & same_bit)) {
      value +=
          static_cast<std::uint32_t>(std::int32_t{static_cast<std::int16_t>(u16_unchecked(p))});
      p += 2;
    }
    out(i, static_cast<std::int32_t>(value));
  }
  return p;
}

inline auto into_ints(std::vector<std::int32_t>& out) {
  return [values = out.data()](std::size_t i, std::int32_t v) { values[i] = v; };
}

// [SECTION] contours into sinks and path lists

inline OutlinePoint midpoint(const OutlinePoint& p, const OutlinePoint& q) {
  return {(p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f, true};
}

// One closed subpath through on-curve and implied on-curve points; `pts[i]` gives an
// OutlinePoint.
template <class Points, class Sink>
void emit_contour(const Points& pts, std::size_t n, Sink& sink) {
  std::size_t first_on = n;
  for (std::size_t i = 0; i < n; ++i) {
    if (pts[i].on_curve) {
      first_on = i;
      break;
    }
  }
  OutlinePoint start;
  std::size_t walk_from = 0;
  std::size_t walk_count = n;
  if (first_on < n) {
    start = pts[first_on];
    walk_from = first_on + 1;
    walk_count = n - 1;
  } else {
    start = midpoint(pts[0], pts[n - 1]);
  }
  sink.move_to(start.x, start.y);
  OutlinePoint pending;
  bool has_pending = false;
  std::size_t at = walk_from;
  for (std::size_t k = 0; k < walk_count; ++k, ++at) {
    if (at == n) at = 0;
    const OutlinePoint p = pts[at];
    if (p.on_curve) {
      if (has_pending) {
        sink.quad_to(pending.x, pending.y, p.x, p.y);
        has_pending = false;
      } else {
        sink.line_to(p.x, p.y);
      }
    } else {
      if (has_pending) {
        OutlinePoint m = midpoint(pending, p);
        sink.quad_to(pending.x, pending.y, m.x, m.y);
      }
      pending = p;
      has_pending = true;
    }
  }
  if (has_pending) sink.quad_to(pending.x, pending.y, start.x, start.y);
  sink.close();
}

// Where the next verb and point go, as a sink that stores without checks.
struct PathCursor {
  tovu_gfx::PathVerb* verb;
  tovu_gfx::Vec2* point;

  void move_to(float x, float y) {
    *verb++ = tovu_gfx::PathVerb::Move;
    *point++ = {x, y};
  }
  void line_to(float x, float y) {
    *verb++ = tovu_gfx::PathVerb::Line;
    *point++ = {x, y};
  }
  void quad_to(float cx, float cy, float x, float y) {
    *verb++ = tovu_gfx::PathVerb::Quad;
    point[0] = {cx, cy};
    point[1] = {x, y};
    point += 2;
  }
  void close() { *verb++ = tovu_gfx::PathVerb::Close; }
};

// Writes a path's verbs and points into the lists. Room is made once per simple glyph for the
// most its contours can draw, and its contours are drawn through a copy of the cursor held in
// locals: the writer is reached by reference, and each verb's byte store could alias it.
class PathWriter {
 public:
  explicit PathWriter(PathLists& lists)
      : lists_(lists), cursor_{lists.verbs.data(), lists.points.data()} {}

  // Per contour of n points: a move, at most one verb per point, a closing curve and a close;
  // a curve takes two points.
  PathCursor make_room(std::size_t points, std::size_t contours) {
    const std::size_t verbs_used = cursor_.verb - lists_.verbs.data();
    const std::size_t points_used = cursor_.point - lists_.points.data();
    grow(lists_.verbs, verbs_used + points + 3 * contours);
    grow(lists_.points, points_used + 2 * points + 3 * contours);
    return {lists_.verbs.data() + verbs_used, lists_.points.data() + points_used};
  }
  // Where drawing into the room made stopped.
  void advance_to(const PathCursor& cursor) { cursor_ = cursor; }

  // The lists written, copied into the path's one block.
  tovu_gfx::Path finish() const {
    const tovu_gfx::PathVerb* verbs = lists_.verbs.data();
    const tovu_gfx::Vec2* points = lists_.points.data();
    return tovu_gfx::Path::from_lists({verbs, cursor_.verb}, {points, cursor_.point});
  }

 private:
  template <class T>
  static void grow(std::vector<T>& v, std::size_t size) {
    if (v.size() < size) v.resize(std::max(size, 2 * v.size()));
  }

  PathLists& lists_;
  PathCursor cursor_;
};

// Each contour of at least two points, through `sink`; contours end at `end_points`.
template <class Points, class Sink>
void emit_contours(const Points& points, const std::uint16_t* end_points, std::size_t contour_count,
                   Sink& sink) {
  std::size_t first = 0;
  for (std::size_t i = 0; i < contour_count; ++i) {
    const std::size_t last = end_points[i];
    if (last + 1 >= first + 2) emit_contour(points.from(first), last + 1 - first, sink);
    first = last + 1;
  }
}

// Into a writer, room made first and the cursor kept in locals; into a sink, call by call.
template <class Points, class Sink>
void draw_contours(const Points& points, const std::uint16_t* end_points, std::size_t point_count,
                   std::size_t contour_count, Sink& sink) {
  if constexpr (std::is_same_v<Sink, PathWriter>) {
    PathCursor cursor = sink.make_room(point_count, contour_count);
    emit_contours(points, end_points, contour_count, cursor);
    sink.advance_to(cursor);
  } else {
    emit_contours(points, end_points, contour_count, sink);
  }
}

// A list of OutlinePoints.
struct JoinedPoints {
  const OutlinePoint* at;
  const OutlinePoint& operator[](std::size_t i) const { return at[i]; }
  JoinedPoints from(std::size_t i) const { return {at + i}; }
};

// [SECTION] the two routes

// The reader stands after the glyph header; as append_simple_glyph, with its lists in
// `scratch`. The route that reads one value at a time, every read checked: the one the other
// is tested against.
bool append_simple_plain(Reader& r, std::uint16_t contour_count, const Transform& t,
                         OutlineSink& sink, std::size_t& points_left, GlyfScratch& scratch);

// The same glyph in fewer passes. `slack` bytes past the glyph's data may be read (and not
// used).
template <class Sink>
bool append_simple_fast(Reader& r, std::uint16_t contour_count, const Transform& t, Sink& sink,
                        std::size_t& points_left, std::size_t slack, GlyfScratch& scratch);
extern template bool append_simple_fast(Reader&, std::uint16_t, const Transform&, OutlineSink&,
                                        std::size_t&, std::size_t, GlyfScratch&);
extern template bool append_simple_fast(Reader&, std::uint16_t, const Transform&, PathWriter&,
                                        std::size_t&, std::size_t, GlyfScratch&);

}  // namespace tovu_text::opentype
