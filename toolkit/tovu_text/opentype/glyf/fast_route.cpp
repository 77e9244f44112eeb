// The fast decoder: flags' runs counted as they are expanded, deltas decoded without a branch
// per point where bytes past them may be read.
#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tovu_text/opentype/glyf/parts.h"

namespace tovu_text::opentype {

namespace {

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

// The same glyph in fewer passes: the end points and the instruction length are checked as one
// range, the flags' runs count the bytes their deltas take, and the deltas become points
// without an integer list between. `slack` bytes past the glyph's data may be read (and not
// used), which lets both axes decode without a branch per point.
template <class Sink>
bool append_simple_fast(Reader& r, std::uint16_t contour_count, const Transform& t, Sink& sink,
                        std::size_t& points_left, std::size_t slack, GlyfScratch& scratch) {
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

template bool append_simple_fast(Reader&, std::uint16_t, const Transform&, OutlineSink&,
                                 std::size_t&, std::size_t, GlyfScratch&);
template bool append_simple_fast(Reader&, std::uint16_t, const Transform&, PathWriter&,
                                 std::size_t&, std::size_t, GlyfScratch&);

}  // namespace tovu_text::opentype
