// The plain decoder: one value at a time, every read checked.
#include <algorithm>

#include "tovu_text/opentype/glyf/parts.h"

namespace tovu_text::opentype {

// Adds up the bytes all flags call for first, so one bounds check covers the unchecked decode, and
// the reader moves only on success. With 0x02 and 0x10 as the bits, flags 0x02, 0x10 and 0x00 take
// 1, 0 and 2 bytes.
bool read_coordinates_plain(Reader& r, std::span<const std::uint8_t> flags, std::uint8_t short_bit,
                            std::uint8_t same_bit, std::vector<std::int32_t>& out) {
  const auto needed = coordinate_bytes(r, flags, short_bit, same_bit);
  if (!needed) return false;
  out.resize(flags.size());
  decode_deltas_plain(r.data().data() + r.position(), flags, short_bit, same_bit, into_ints(out));
  r.skip(*needed);
  return true;
}

// The route that reads one value at a time, every read checked: the one the others are
// tested against.
bool append_simple_plain(Reader& r, std::uint16_t contour_count, const Transform& t,
                         OutlineSink& sink, std::size_t& points_left, GlyfScratch& scratch) {
  // Leaves before `back()` below, which needs at least one end point.
  if (contour_count == 0) return true;
  std::vector<std::uint16_t>& end_points = scratch.end_points;
  end_points.resize(contour_count);
  for (auto& e : end_points) {
    auto v = r.read_u16();
    if (!v) return false;
    e = *v;
  }
  // Widened before adding, so an end point of 65535 gives 65536 points rather than 0.
  std::size_t point_count = std::size_t{end_points.back()} + 1;
  if (point_count > points_left) return false;
  // Charged before the flags are read: a glyph that fails later has still spent its points.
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
    // A run past the last point fails the glyph instead of being cut short. Flag 0x09 followed by
    // 3 fills four entries.
    if (times > point_count - filled) return false;
    std::fill_n(flags.data() + filled, times, *f);
    filled += times;
  }
  std::vector<std::int32_t>& xs = scratch.xs;
  std::vector<std::int32_t>& ys = scratch.ys;
  // The y deltas start where the x deltas stop, so x must be read first to place the reader.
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
  // Equal neighbours pass: ends 3, 3, 7 make the second contour empty, and emit_contours skips it.
  for (std::size_t i = 0; i < contour_count; ++i) {
    if ((i > 0 && end_points[i] < previous_end) || end_points[i] >= point_count) return false;
    previous_end = end_points[i];
  }
  draw_contours(JoinedPoints{points.data()}, end_points.data(), point_count, contour_count, sink);
  return true;
}

}  // namespace tovu_text::opentype
