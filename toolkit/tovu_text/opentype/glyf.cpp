#include "tovu_text/opentype/glyf.h"

#include <algorithm>
#include <array>
#include <bit>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// [SECTION] composite components
// [SECTION] coordinates: the plain decoder and the unbranched one
// [SECTION] contours into sinks and path lists
// [SECTION] the plain route
// [SECTION] the fast route
// [SECTION] simple and composite glyphs, by route

namespace tovu_text::opentype {

// [SECTION] composite components

std::optional<Component> read_component(Reader& r) {
  auto flags = r.read_u16();
  auto glyph = r.read_u16();
  if (!flags || !glyph) return std::nullopt;
  // Components placed by matching points are not supported.
  if ((*flags & 0x0002) == 0) return std::nullopt;
  float dx = 0;
  float dy = 0;
  if (*flags & 0x0001) {
    auto x = r.read_i16();
    auto y = r.read_i16();
    if (!x || !y) return std::nullopt;
    dx = *x;
    dy = *y;
  } else {
    auto x = r.read_i8();
    auto y = r.read_i8();
    if (!x || !y) return std::nullopt;
    dx = *x;
    dy = *y;
  }
  Transform t;
  if (*flags & 0x0008) {
    auto s = r.read_f2dot14();
    if (!s) return std::nullopt;
    t.a = t.d = *s;
  } else if (*flags & 0x0040) {
    auto sx = r.read_f2dot14();
    auto sy = r.read_f2dot14();
    if (!sx || !sy) return std::nullopt;
    t.a = *sx;
    t.d = *sy;
  } else if (*flags & 0x0080) {
    auto a = r.read_f2dot14();
    auto b = r.read_f2dot14();
    auto c = r.read_f2dot14();
    auto d = r.read_f2dot14();
    if (!a || !b || !c || !d) return std::nullopt;
    t.a = *a;
    t.b = *b;
    t.c = *c;
    t.d = *d;
  }
  if ((*flags & 0x0800) && !(*flags & 0x1000)) {
    t.e = t.a * dx + t.c * dy;
    t.f = t.b * dx + t.d * dy;
  } else {
    t.e = dx;
    t.f = dy;
  }
  return Component{t, *glyph, (*flags & 0x0020) != 0};
}

namespace {

// [SECTION] coordinates: the plain decoder and the unbranched one

// Bytes each flag's deltas take; fails when they run past the reader's data.
std::optional<std::size_t> coordinate_bytes(const Reader& r, std::span<const std::uint8_t> flags,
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

// One axis's step of decode_deltas_unbranched. A byte delta or none, the common cases, is
// picked with masks; a word, which is rare, takes a branch.
inline std::uint32_t next_delta(const std::uint8_t*& p, std::uint8_t f, int short_shift,
                                int same_shift) {
  const std::uint32_t is_short = (f >> short_shift) & 1u, same = (f >> same_shift) & 1u;
  if ((is_short | same) == 0) [[unlikely]] {
    const auto word =
        static_cast<std::uint32_t>(std::int32_t{static_cast<std::int16_t>(u16_unchecked(p))});
    p += 2;
    return word;
  }
  const std::uint32_t byte = p[0] & (0u - is_short);  // zero for a repeated value
  const std::uint32_t negate = same - 1u;             // all ones for a negative byte
  p += is_short;
  return (byte ^ negate) - negate;
}

// The same as decode_deltas_plain with byte deltas picked without a branch. Reads up to two
// bytes past the last delta, which the caller must own.
template <class Out>
const std::uint8_t* decode_deltas_unbranched(const std::uint8_t* p,
                                             std::span<const std::uint8_t> flags,
                                             std::uint8_t short_bit, std::uint8_t same_bit,
                                             Out out) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    value += next_delta(p, flags[i], std::countr_zero(short_bit), std::countr_zero(same_bit));
    out(i, static_cast<std::int32_t>(value));
  }
  return p;
}

// How a flag's deltas read when neither axis holds a word: the byte kept (all ones when it
// is a delta, none when the value repeats), its sign (all ones when negative) and the step.
struct ByteDeltas {
  std::uint32_t x_keep, x_negate, y_keep, y_negate;
  std::uint8_t x_step, y_step;
  bool word;
};

constexpr std::array<ByteDeltas, 256> kByteDeltas = [] {
  std::array<ByteDeltas, 256> t{};
  for (unsigned f = 0; f < 256; ++f) {
    const bool x_short = f & 0x02, x_same = f & 0x10, y_short = f & 0x04, y_same = f & 0x20;
    t[f] = {x_short ? ~0u : 0u,
            x_same ? 0u : ~0u,
            y_short ? ~0u : 0u,
            y_same ? 0u : ~0u,
            static_cast<std::uint8_t>(x_short),
            static_cast<std::uint8_t>(y_short),
            !(x_short || x_same) || !(y_short || y_same)};
  }
  return t;
}();

// Both axes in one walk, each point stored whole: the two running sums are independent, so
// they overlap, and the flags are read once; the masks for byte deltas come from a table.
// The same over-read as decode_deltas_unbranched past the y deltas; the x deltas' over-read
// lands in the y deltas.
void decode_points_unbranched(const std::uint8_t* px, const std::uint8_t* py,
                              std::span<const std::uint8_t> flags, tovu_gfx::Vec2* out) {
  std::uint32_t x = 0, y = 0;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    const std::uint8_t f = flags[i];
    const ByteDeltas& d = kByteDeltas[f];
    if (d.word) [[unlikely]] {
      x += next_delta(px, f, 1, 4);
      y += next_delta(py, f, 2, 5);
    } else {
      x += ((px[0] & d.x_keep) ^ d.x_negate) - d.x_negate;
      y += ((py[0] & d.y_keep) ^ d.y_negate) - d.y_negate;
      px += d.x_step;
      py += d.y_step;
    }
    out[i] = {static_cast<float>(static_cast<std::int32_t>(x)),
              static_cast<float>(static_cast<std::int32_t>(y))};
  }
}

auto into_ints(std::vector<std::int32_t>& out) {
  return [values = out.data()](std::size_t i, std::int32_t v) { values[i] = v; };
}

}  // namespace

bool read_coordinates(Reader& r, std::span<const std::uint8_t> flags, std::uint8_t short_bit,
                      std::uint8_t same_bit, std::vector<std::int32_t>& out) {
  // Sized first, so that decoding needs no per-read checks.
  const auto needed = coordinate_bytes(r, flags, short_bit, same_bit);
  if (!needed) return false;
  const std::uint8_t* p = r.data().data() + r.position();
  out.resize(flags.size());
  if (*needed + 2 <= r.remaining())
    decode_deltas_unbranched(p, flags, short_bit, same_bit, into_ints(out));
  else
    decode_deltas_plain(p, flags, short_bit, same_bit, into_ints(out));
  r.skip(*needed);
  return true;
}

bool read_coordinates_plain(Reader& r, std::span<const std::uint8_t> flags, std::uint8_t short_bit,
                            std::uint8_t same_bit, std::vector<std::int32_t>& out) {
  const auto needed = coordinate_bytes(r, flags, short_bit, same_bit);
  if (!needed) return false;
  out.resize(flags.size());
  decode_deltas_plain(r.data().data() + r.position(), flags, short_bit, same_bit, into_ints(out));
  r.skip(*needed);
  return true;
}

namespace {

// [SECTION] contours into sinks and path lists

OutlinePoint midpoint(const OutlinePoint& p, const OutlinePoint& q) {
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

// Per-thread buffers that only grow, so that decoding glyphs allocates nothing once warm.
// A simple glyph is decoded completely before the next one starts, so one set is enough.
struct Scratch {
  std::vector<std::uint16_t> end_points;
  std::vector<std::uint8_t> flags;
  std::vector<std::int32_t> xs;
  std::vector<std::int32_t> ys;
  std::vector<OutlinePoint> points;
  std::vector<tovu_gfx::Vec2> xy;
};

thread_local Scratch scratch;

// Lists that only grow, where outlines are written before they are copied out at their size.
struct PathLists {
  std::vector<tovu_gfx::PathVerb> verbs;
  std::vector<tovu_gfx::Vec2> points;
};

thread_local PathLists path_lists;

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

// [SECTION] the plain route

// The route that reads one value at a time, every read checked: the one the others are
// tested against.
template <class Sink>
bool append_simple_plain(Reader& r, std::uint16_t contour_count, const Transform& t, Sink& sink,
                         std::size_t& points_left) {
  if (contour_count == 0) return true;
  std::vector<std::uint16_t>& end_points = scratch.end_points;
  end_points.resize(contour_count);
  for (auto& e : end_points) {
    auto v = r.read_u16();
    if (!v) return false;
    e = *v;
  }
  std::size_t point_count = std::size_t{end_points.back()} + 1;
  if (point_count > points_left) return false;
  points_left -= point_count;
  auto instruction_length = r.read_u16();
  if (!instruction_length || !r.skip(*instruction_length)) return false;

  std::vector<std::uint8_t>& flags = scratch.flags;
  flags.resize(point_count);
  for (std::size_t filled = 0; filled < point_count;) {
    auto f = r.read_u8();
    if (!f) return false;
    std::size_t times = 1;
    if (*f & 0x08) {
      auto repeat = r.read_u8();
      if (!repeat) return false;
      times += *repeat;
    }
    if (times > point_count - filled) return false;
    std::fill_n(flags.data() + filled, times, *f);
    filled += times;
  }
  std::vector<std::int32_t>& xs = scratch.xs;
  std::vector<std::int32_t>& ys = scratch.ys;
  if (!read_coordinates_plain(r, flags, 0x02, 0x10, xs) ||
      !read_coordinates_plain(r, flags, 0x04, 0x20, ys)) {
    return false;
  }

  std::vector<OutlinePoint>& points = scratch.points;
  points.resize(point_count);
  for (std::size_t i = 0; i < point_count; ++i) {
    auto x = static_cast<float>(xs[i]);
    auto y = static_cast<float>(ys[i]);
    points[i] = {t.a * x + t.c * y + t.e, t.b * x + t.d * y + t.f, (flags[i] & 0x01) != 0};
  }

  // Check every end point before drawing, so that a bad glyph leaves nothing behind.
  std::size_t previous_end = 0;
  for (std::size_t i = 0; i < contour_count; ++i) {
    if ((i > 0 && end_points[i] < previous_end) || end_points[i] >= point_count) return false;
    previous_end = end_points[i];
  }
  draw_contours(JoinedPoints{points.data()}, end_points.data(), point_count, contour_count, sink);
  return true;
}

// [SECTION] the fast route

// Points and their flags in the fast route's separate lists, read as OutlinePoints.
struct SplitPoints {
  const tovu_gfx::Vec2* xy;
  const std::uint8_t* flags;
  OutlinePoint operator[](std::size_t i) const { return {xy[i].x, xy[i].y, (flags[i] & 1) != 0}; }
  SplitPoints from(std::size_t i) const { return {xy + i, flags + i}; }
};

constexpr std::size_t delta_bytes(std::uint8_t f, std::uint8_t short_bit, std::uint8_t same_bit) {
  return (f & short_bit) ? 1 : (f & same_bit) ? 0 : 2;
}

// The bytes one point's x deltas (low half) and y deltas (high half) take, by flag.
constexpr std::array<std::uint64_t, 256> kDeltaBytes = [] {
  std::array<std::uint64_t, 256> t{};
  for (unsigned f = 0; f < 256; ++f) {
    const auto flag = static_cast<std::uint8_t>(f);
    t[f] = delta_bytes(flag, 0x02, 0x10) | std::uint64_t{delta_bytes(flag, 0x04, 0x20)} << 32;
  }
  return t;
}();

// Bytes counted by read_flag_runs never reach this: at most 2 × 65,536 per half.
constexpr std::uint64_t kBadFlags = ~std::uint64_t{0};

#if defined(__SSE2__)
// Sixteen flags without a repeat among them, copied whole, and the bytes their deltas take;
// none when one of them repeats.
inline std::optional<std::uint64_t> copy_sixteen_flags(const std::uint8_t* p, std::uint8_t* flags) {
  const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Each byte's repeat bit moved to its top bit; shifting 16-bit lanes keeps it in its byte.
  if (_mm_movemask_epi8(_mm_slli_epi16(f, 4)) != 0) return std::nullopt;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(flags), f);
  const __m128i one = _mm_set1_epi8(1);
  const auto bit = [&](int shift) { return _mm_and_si128(_mm_srli_epi16(f, shift), one); };
  // A short delta takes one byte, a long one (neither short nor same) two.
  const auto axis_bytes = [&](__m128i is_short, __m128i same) {
    const __m128i is_word = _mm_xor_si128(_mm_or_si128(is_short, same), one);
    const __m128i per_flag = _mm_add_epi8(is_short, _mm_add_epi8(is_word, is_word));
    const __m128i halves = _mm_sad_epu8(per_flag, _mm_setzero_si128());
    return static_cast<std::uint64_t>(_mm_cvtsi128_si32(halves) +
                                      _mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
  };
  return axis_bytes(bit(1), bit(4)) | axis_bytes(bit(2), bit(5)) << 32;
}
#endif

// Expands the flags' runs into `flags` and counts the bytes their deltas take, halves as in
// kDeltaBytes; kBadFlags when the runs overrun the points or, when checked, the data.
// Unchecked, the data holds two bytes for every point left, so sixteen flags can be looked at
// together while sixteen points are left.
template <bool kChecked>
std::uint64_t read_flag_runs(const std::uint8_t*& cursor, const std::uint8_t* end,
                             std::uint8_t* flags, std::size_t point_count) {
  // A local cursor: the flag stores could otherwise alias the caller's.
  const std::uint8_t* p = cursor;
  std::uint64_t bytes = 0;
  for (std::size_t filled = 0; filled < point_count;) {
#if defined(__SSE2__)
    if (!kChecked && point_count - filled >= 16) {
      if (const auto sixteen = copy_sixteen_flags(p, flags + filled)) {
        bytes += *sixteen;
        p += 16;
        filled += 16;
        continue;
      }
    }
#endif
    if (kChecked && p == end) return kBadFlags;
    const std::uint8_t f = *p++;
    if (f & 0x08) {
      if (kChecked && p == end) return kBadFlags;
      const std::size_t times = std::size_t{*p++} + 1;
      if (times > point_count - filled) return kBadFlags;
      std::fill_n(flags + filled, times, f);
      filled += times;
      bytes += times * kDeltaBytes[f];
    } else {
      flags[filled++] = f;
      bytes += kDeltaBytes[f];
    }
  }
  cursor = p;
  return bytes;
}

// The same glyph in fewer passes: the end points and the instruction length are checked as one
// range, the flags' runs count the bytes their deltas take, and the deltas become points
// without an integer list between. `slack` bytes past the glyph's data may be read (and not
// used), which lets both axes decode without a branch per point.
template <class Sink>
bool append_simple_fast(Reader& r, std::uint16_t contour_count, const Transform& t, Sink& sink,
                        std::size_t& points_left, std::size_t slack) {
  if (contour_count == 0) return true;
  const std::uint8_t* const end = r.data().data() + r.data().size();
  const std::uint8_t* p = r.data().data() + r.position();
  if (static_cast<std::size_t>(end - p) < 2 * std::size_t{contour_count} + 2) return false;
  std::vector<std::uint16_t>& end_points = scratch.end_points;
  end_points.resize(contour_count);
  // Every end point at or after the one before it; the last one then bounds them all.
  bool backwards = false;
  std::uint16_t previous = 0;
  for (std::size_t i = 0; i < contour_count; ++i, p += 2) {
    const std::uint16_t e = u16_unchecked(p);
    backwards |= e < previous;
    previous = e;
    end_points[i] = e;
  }
  if (backwards) return false;
  const std::size_t point_count = std::size_t{previous} + 1;
  if (point_count > points_left) return false;
  points_left -= point_count;
  const std::size_t instruction_length = u16_unchecked(p);
  p += 2;
  if (instruction_length > static_cast<std::size_t>(end - p)) return false;
  p += instruction_length;

  std::vector<std::uint8_t>& flags = scratch.flags;
  flags.resize(point_count);
  // A point's flag takes at most two bytes (a flag and a repeat count of zero); with that
  // many left the runs need no check for the end.
  const std::uint64_t delta_bytes_both =
      static_cast<std::size_t>(end - p) >= 2 * point_count
          ? read_flag_runs<false>(p, end, flags.data(), point_count)
          : read_flag_runs<true>(p, end, flags.data(), point_count);
  if (delta_bytes_both == kBadFlags) return false;
  const std::size_t x_bytes = delta_bytes_both & 0xFFFFFFFFu, y_bytes = delta_bytes_both >> 32;
  const std::size_t left = static_cast<std::size_t>(end - p);
  if (x_bytes + y_bytes > left) return false;

  std::vector<tovu_gfx::Vec2>& xy = scratch.xy;
  if (xy.size() < point_count) xy.resize(point_count);
  tovu_gfx::Vec2* const out = xy.data();
  auto to_x = [out](std::size_t i, std::int32_t v) { out[i].x = static_cast<float>(v); };
  auto to_y = [out](std::size_t i, std::int32_t v) { out[i].y = static_cast<float>(v); };
  if (x_bytes + y_bytes + 2 <= left + slack) {
    decode_points_unbranched(p, p + x_bytes, {flags.data(), point_count}, out);
  } else {
    decode_deltas_plain(p, flags, 0x02, 0x10, to_x);
    decode_deltas_plain(p + x_bytes, flags, 0x04, 0x20, to_y);
  }
  r.skip(static_cast<std::size_t>(p - (r.data().data() + r.position())) + x_bytes + y_bytes);
  // With a unit 2x2 part, a·x + c·y + e is x + e exactly: the zero terms add a zero of either
  // sign to a number converted from an integer, which is never a negative zero.
  if (!(t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1)) {
    for (std::size_t i = 0; i < point_count; ++i) {
      const float x = out[i].x, y = out[i].y;
      out[i] = {t.a * x + t.c * y + t.e, t.b * x + t.d * y + t.f};
    }
  } else if (t.e != 0 || t.f != 0) {
    for (std::size_t i = 0; i < point_count; ++i) out[i] = {out[i].x + t.e, out[i].y + t.f};
  }

  draw_contours(SplitPoints{out, flags.data()}, end_points.data(), point_count, contour_count,
                sink);
  return true;
}

// [SECTION] simple and composite glyphs, by route

template <OutlineRoute kRoute, class Sink>
bool append_any(const Glyf& glyf, Bytes font, const Loca& loca, std::size_t gs, std::size_t ge,
                const Transform& transform, OpenComposites& open, Sink& sink) {
  if (glyf.start > glyf.end || glyf.end > font.size()) return false;
  if (gs > ge || ge > glyf.end - glyf.start) return false;
  if (gs == ge) return true;  // no outline, such as a space
  Bytes glyph = font.subspan(glyf.start + gs, ge - gs);
  if (glyph.size() < 10) return false;
  auto contours = static_cast<std::int16_t>(u16_unchecked(&glyph[0]));
  Reader r(glyph, 10);
  if (contours >= 0) {
    if constexpr (kRoute == OutlineRoute::Plain) {
      return append_simple_plain(r, static_cast<std::uint16_t>(contours), transform, sink,
                                 open.points_left);
    } else {
      // The glyph's bytes lie inside the font's, so what follows them may be read.
      return append_simple_fast(r, static_cast<std::uint16_t>(contours), transform, sink,
                                open.points_left, font.size() - (glyf.start + ge));
    }
  }

  if (open.count == OpenComposites::kMax) return false;
  for (std::size_t i = 0; i < open.count; ++i) {
    if (open.starts[i] == gs) return false;  // a component cycle
  }
  open.starts[open.count++] = gs;
  bool ok = true;
  for (bool more = true; ok && more;) {
    auto component = read_component(r);
    if (!component) {
      ok = false;
      break;
    }
    more = component->more;
    if (open.components_left == 0) {
      ok = false;
      break;
    }
    --open.components_left;
    auto range = loca.glyph_range(font, component->glyph);
    ok = range && append_any<kRoute>(glyf, font, loca, range->first, range->second,
                                     component->transform.then(transform), open, sink);
  }
  --open.count;
  return ok;
}

}  // namespace

bool append_simple_glyph(Reader& r, std::uint16_t contour_count, const Transform& t,
                         OutlineSink& sink, std::size_t& points_left, OutlineRoute route) {
  if (route == OutlineRoute::Plain)
    return append_simple_plain(r, contour_count, t, sink, points_left);
  return append_simple_fast(r, contour_count, t, sink, points_left, 0);
}

std::optional<tovu_gfx::Path> simple_glyph_outline(Reader& r, std::uint16_t contour_count,
                                                   const Transform& transform,
                                                   std::size_t& points_left) {
  PathWriter writer(path_lists);
  if (!append_simple_fast(r, contour_count, transform, writer, points_left, 0)) return std::nullopt;
  return writer.finish();
}

bool Glyf::append_glyph(Bytes font, const Loca& loca, std::size_t gs, std::size_t ge,
                        const Transform& transform, OpenComposites& open, OutlineSink& sink) const {
  return append_any<OutlineRoute::Fast>(*this, font, loca, gs, ge, transform, open, sink);
}

bool Glyf::decompose(Bytes font, const Loca& loca, std::size_t glyph_start, std::size_t glyph_end,
                     OutlineSink& sink, OutlineRoute route) const {
  OpenComposites open;
  if (route == OutlineRoute::Plain) {
    return append_any<OutlineRoute::Plain>(*this, font, loca, glyph_start, glyph_end,
                                           Transform::IDENTITY, open, sink);
  }
  return append_glyph(font, loca, glyph_start, glyph_end, Transform::IDENTITY, open, sink);
}

std::optional<tovu_gfx::Path> Glyf::outline(Bytes font, const Loca& loca, std::size_t glyph_start,
                                            std::size_t glyph_end) const {
  PathWriter writer(path_lists);
  OpenComposites open;
  if (!append_any<OutlineRoute::Fast>(*this, font, loca, glyph_start, glyph_end,
                                      Transform::IDENTITY, open, writer))
    return std::nullopt;
  return writer.finish();
}

}  // namespace tovu_text::opentype
