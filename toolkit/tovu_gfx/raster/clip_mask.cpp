/*
 * Builds, moves, combines and applies clips held in one of three shapes: plain bounds, fractional
 * edges, or one coverage byte per pixel. Operations that narrow a clip first settle the integer
 * bounds and return an empty clip when nothing is left; only then do they work out the shape.
 * Bounds and shape are read together: the bounds say which pixels exist, the edges or bytes say
 * how much of each is covered. Multiplication by a clip goes through apply_row, which changes the
 * caller's row in place and relies on that row lying inside the bounds.
 */
#include "tovu_gfx/raster/clip_mask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "tovu_gfx/raster/coverage_byte.h"

namespace tovu_gfx::raster {

namespace {

// The sum is formed in 64 bits, where two 32-bit values cannot overflow, then pinned to the 32-bit
// range: 2147483000 + 1000 gives 2147483647 instead of wrapping round to a negative edge.
std::int32_t add_saturating(std::int32_t v, std::int32_t d) {
  std::int64_t s = std::int64_t{v} + d;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      s, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The bytes of `source` (a mask over `from`) under `to`, which lies inside `from` once
// `from` is moved by (dx, dy). Offsets in 64 bits: the move may have saturated.
// Written into `out`, whose storage is reused.
void cut_into(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> source,
              const PixelRect& from, const PixelRect& to, std::int32_t dx = 0,
              std::int32_t dy = 0) {
  // The row step is the unmoved width of `from`: a saturated move can shrink the moved rectangle,
  // but the bytes keep their old layout.
  std::size_t src_w = static_cast<std::size_t>(from.width());
  std::size_t w = static_cast<std::size_t>(to.width());
  std::size_t h = static_cast<std::size_t>(to.height());
  out.resize(w * h);
  // With from.x0 = 10, dx = 5 and to.x0 = 17 the copy starts at column 2 of each source row. The
  // unsigned casts rely on `to` lying inside the moved rectangle, which keeps both differences at
  // 0 or more.
  auto col = static_cast<std::size_t>(std::int64_t{to.x0} - (std::int64_t{from.x0} + dx));
  auto row = static_cast<std::size_t>(std::int64_t{to.y0} - (std::int64_t{from.y0} + dy));
  for (std::size_t r = 0; r < h; ++r) {
    std::memcpy(out.data() + r * w, source.data() + (row + r) * src_w + col, w);
  }
}

std::vector<std::uint8_t> cut(std::span<const std::uint8_t> source, const PixelRect& from,
                              const PixelRect& to, std::int32_t dx = 0, std::int32_t dy = 0) {
  std::vector<std::uint8_t> out;
  cut_into(out, source, from, to, dx, dy);
  return out;
}

// `bytes` must hold width * height entries for `bounds`, because apply_row finds a pixel by that
// layout alone.
ClipMask mask_of(std::vector<std::uint8_t> bytes, const PixelRect& bounds) {
  return ClipMask{clip::Mask{std::move(bytes)}, bounds};
}

// Multiplies every row of a mask over `bounds` by the clip `by`.
void multiply_rows(std::vector<std::uint8_t>& bytes, const PixelRect& bounds, const ClipMask& by) {
  // `bounds` has to lie inside by.bounds, as apply_row requires; callers pass an intersection with
  // that clip.
  std::size_t w = static_cast<std::size_t>(bounds.width());
  for (std::int64_t y = bounds.y0; y < bounds.y1; ++y) {
    std::size_t r = static_cast<std::size_t>(y - bounds.y0);
    by.apply_row(static_cast<std::int32_t>(y), bounds.x0, std::span(bytes.data() + r * w, w));
  }
}

}  // namespace

// Length of the overlap between the pixel column [c, c + 1) and [x0, x1). With x0 = 2.25 and x1 =
// 6, column 2 gives 3 - 2.25 = 0.75, column 4 gives 1, and column 8 gives a negative length that
// the clamp turns into 0.
double clip::SoftRect::column_coverage(std::int64_t c) const {
  double f = static_cast<double>(c);
  return std::clamp(std::min(f + 1, x1) - std::max(f, x0), 0.0, 1.0);
}

double clip::SoftRect::row_coverage(std::int64_t y) const {
  double f = static_cast<double>(y);
  return std::clamp(std::min(f + 1, y1) - std::max(f, y0), 0.0, 1.0);
}

void multiply_row(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    // The largest term, 255 * 255 + 128 = 65153, still fits 16 bits. The second loop divides by
    // 255 with rounding, without a division: 128 * 128 + 128 = 16512, plus 16512 >> 8 = 64, is
    // 16576, and >> 8 gives 64.
    std::uint16_t t[16];
    for (int k = 0; k < 16; ++k) t[k] = static_cast<std::uint16_t>(dst[i + k] * src[i + k] + 128);
    for (int k = 0; k < 16; ++k) dst[i + k] = static_cast<std::uint8_t>((t[k] + (t[k] >> 8)) >> 8);
  }
  // The tail has to round exactly as the block above does, or a pixel's result would depend on its
  // place in the row.
  for (; i + 4 <= n; i += 4) {
    for (int k = 0; k < 4; ++k) dst[i + k] = mul_coverage(dst[i + k], src[i + k]);
  }
  for (; i < n; ++i) dst[i] = mul_coverage(dst[i], src[i]);
}

void multiply_row_by(std::uint8_t* dst, std::size_t n, std::uint8_t factor) {
  // 255 is full coverage, which leaves the row as it is.
  if (factor == 255) return;
  for (std::size_t i = 0; i < n; ++i) dst[i] = mul_coverage(dst[i], factor);
}

ClipMask ClipMask::from_edges(double x0, double y0, double x1, double y1) {
  PixelRect b{floor_i32(x0), floor_i32(y0), ceil_i32(x1), ceil_i32(y1)};
  // The edges are tested as well as the bounds: x0 = x1 = 1.2 has no area, yet floor and ceil give
  // the non-empty bounds 1 to 2. Writing the tests as !(x1 > x0) also turns NaN edges into an
  // empty clip.
  if (b.is_empty() || !(x1 > x0) || !(y1 > y0)) return ClipMask{};
  bool whole =
      x0 == std::floor(x0) && y0 == std::floor(y0) && x1 == std::floor(x1) && y1 == std::floor(y1);
  if (whole) return ClipMask{clip::Rect{}, b};
  return ClipMask{clip::SoftRect{x0, y0, x1, y1}, b};
}

ClipMask ClipMask::from_coverage(const CoverageBuffer& coverage, const ClipMask& enclosing) {
  std::vector<std::uint8_t> storage;
  return from_coverage(coverage, enclosing, storage);
}

ClipMask ClipMask::from_coverage(const CoverageBuffer& coverage, const ClipMask& enclosing,
                                 std::vector<std::uint8_t>& storage) {
  PixelRect b = coverage.rect().intersect(enclosing.bounds);
  if (b.is_empty()) return ClipMask{};
  // The buffer is taken only after the empty check, so an empty result leaves `storage` untouched.
  // The clear gives the moved-from vector a definite empty state.
  std::vector<std::uint8_t> bytes = std::move(storage);
  storage.clear();
  const PixelRect& src = coverage.rect();
  // When the clip contains the whole buffer, b equals src and the bytes can be copied in one piece
  // instead of row by row.
  if (enclosing.bounds.contains(src)) {
    std::size_t n = static_cast<std::size_t>(src.width() * src.height());
    bytes.assign(coverage.data().begin(), coverage.data().begin() + static_cast<std::ptrdiff_t>(n));
  } else {
    cut_into(bytes, coverage.data(), src, b);
  }
  // A Rect clip is 255 throughout its bounds, and cutting to b has already applied those.
  if (!std::holds_alternative<clip::Rect>(enclosing.shape)) multiply_rows(bytes, b, enclosing);
  return mask_of(std::move(bytes), b);
}

ClipMask ClipMask::translate_into(const ClipMask& source, std::int32_t dx, std::int32_t dy,
                                  const PixelRect& limit) {
  const PixelRect& s = source.bounds;
  PixelRect moved{add_saturating(s.x0, dx), add_saturating(s.y0, dy), add_saturating(s.x1, dx),
                  add_saturating(s.y1, dy)};
  PixelRect b = moved.intersect(limit);
  if (b.is_empty()) return ClipMask{};
  if (const auto* soft = std::get_if<clip::SoftRect>(&source.shape)) {
    // The edges move but are not cut to `limit`; only b is. A border column created by the cut
    // therefore keeps its coverage of 1 instead of gaining a soft edge.
    return ClipMask{clip::SoftRect{soft->x0 + dx, soft->y0 + dy, soft->x1 + dx, soft->y1 + dy}, b};
  }
  if (const auto* m = std::get_if<clip::Mask>(&source.shape)) {
    return mask_of(cut(m->bytes, s, b, dx, dy), b);
  }
  return ClipMask{clip::Rect{}, b};
}

ClipMask ClipMask::intersect(const ClipMask& a, const ClipMask& b) {
  PixelRect bounds = a.bounds.intersect(b.bounds);
  if (bounds.is_empty()) return ClipMask{};
  const auto* a_soft = std::get_if<clip::SoftRect>(&a.shape);
  const auto* b_soft = std::get_if<clip::SoftRect>(&b.shape);
  const auto* a_mask = std::get_if<clip::Mask>(&a.shape);
  const auto* b_mask = std::get_if<clip::Mask>(&b.shape);

  // Once one side is a mask the result is a mask: its bytes are cut to the common bounds and
  // multiplied by the other side, unless that is a Rect. This branch also takes two masks, so the
  // next one only meets a Rect or SoftRect as `a`.
  if (a_mask) {
    auto bytes = cut(a_mask->bytes, a.bounds, bounds);
    if (!std::holds_alternative<clip::Rect>(b.shape)) multiply_rows(bytes, bounds, b);
    return mask_of(std::move(bytes), bounds);
  }
  if (b_mask) {
    auto bytes = cut(b_mask->bytes, b.bounds, bounds);
    if (a_soft) multiply_rows(bytes, bounds, a);
    return mask_of(std::move(bytes), bounds);
  }
  if (a_soft && b_soft) {
    clip::SoftRect merged{std::max(a_soft->x0, b_soft->x0), std::max(a_soft->y0, b_soft->y0),
                          std::min(a_soft->x1, b_soft->x1), std::min(a_soft->y1, b_soft->y1)};
    // Two soft rectangles stay soft only if the product of their coverages equals that of the
    // merged edges. Left edges 2.5 and 2.25 give 0.5 * 0.75 = 0.375 in column 2, but the merged
    // edge gives 0.5, so bytes are needed. Left edges 2.5 and 0 give 0.5 both ways.
    auto same_columns = [&](std::int64_t c) {
      return a_soft->column_coverage(c) * b_soft->column_coverage(c) == merged.column_coverage(c);
    };
    auto same_rows = [&](std::int64_t y) {
      return a_soft->row_coverage(y) * b_soft->row_coverage(y) == merged.row_coverage(y);
    };
    // Testing the outermost rows and columns is enough, as those between them are fully covered by
    // both rectangles.
    if (same_columns(bounds.x0) && same_columns(std::int64_t{bounds.x1} - 1) &&
        same_rows(bounds.y0) && same_rows(std::int64_t{bounds.y1} - 1)) {
      return ClipMask{merged, bounds};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(bounds.width() * bounds.height()),
                                    255);
    multiply_rows(bytes, bounds, a);
    multiply_rows(bytes, bounds, b);
    return mask_of(std::move(bytes), bounds);
  }
  // The other side is a Rect here, so narrowing the bounds is its whole effect and the edges carry
  // over.
  if (a_soft) return ClipMask{*a_soft, bounds};
  if (b_soft) return ClipMask{*b_soft, bounds};
  return ClipMask{clip::Rect{}, bounds};
}

void ClipMask::apply_row(std::int32_t y, std::int32_t x, std::span<std::uint8_t> row) const {
  if (const auto* soft = std::get_if<clip::SoftRect>(&shape)) {
    double cy = soft->row_coverage(y);
    std::int64_t start = x;
    std::int64_t end = start + static_cast<std::int64_t>(row.size());
    std::int64_t first = bounds.x0;
    std::int64_t last = std::int64_t{bounds.x1} - 1;
    auto at = [&](std::int64_t c) -> std::uint8_t& {
      return row[static_cast<std::size_t>(c - start)];
    };
    // Only the first and last columns can be partly covered across. Row and column coverage are
    // multiplied before becoming a byte, so they round once. For bounds 2 to 6, edges 2.5 to 5.25
    // and cy = 0.5, column 2 gets 0.25, column 5 gets 0.125, and columns 3 and 4 get 0.5 below.
    if (first >= start && first < end) {
      at(first) = mul_coverage(at(first), coverage_byte(cy * soft->column_coverage(first)));
    }
    // In a clip one column wide, first and last coincide; skipping the second step keeps that
    // pixel from being multiplied twice.
    if (last != first && last >= start && last < end) {
      at(last) = mul_coverage(at(last), coverage_byte(cy * soft->column_coverage(last)));
    }
    if (cy < 1) {
      std::int64_t lo = std::max(first + 1, start);
      std::int64_t hi = std::min(last, end);
      if (lo < hi) multiply_row_by(&at(lo), static_cast<std::size_t>(hi - lo), coverage_byte(cy));
    }
    return;
  }
  if (const auto* m = std::get_if<clip::Mask>(&shape)) {
    std::int64_t w = bounds.width();
    std::int64_t offset = (std::int64_t{y} - bounds.y0) * w + (std::int64_t{x} - bounds.x0);
    std::int64_t avail = static_cast<std::int64_t>(m->bytes.size()) - offset;
    if (offset < 0 || avail <= 0) return;
    // This limits the read to the stored bytes, not to one mask row: a span running past bounds.x1
    // would pick up bytes of the next row, so callers keep it inside.
    std::size_t n = std::min(row.size(), static_cast<std::size_t>(avail));
    multiply_row(row.data(), m->bytes.data() + offset, n);
  }
}

bool ClipMask::soft_rect_is_full(std::int32_t bounds_x0, std::int32_t bounds_x1,
                                 const clip::SoftRect& edges, std::int32_t y, std::int32_t x,
                                 std::size_t length) {
  // Follows the same cases as apply_row, so a change to one must be carried to the other. A false
  // answer costs only a needless multiplication; a wrong true would drop the soft edge.
  if (edges.row_coverage(y) < 1) return false;
  std::int64_t start = x;
  std::int64_t end = start + static_cast<std::int64_t>(length);
  std::int64_t first = bounds_x0;
  std::int64_t last = std::int64_t{bounds_x1} - 1;
  if (first >= start && first < end && edges.column_coverage(first) < 1) return false;
  // A single column was already judged above, and a last column outside the span has no say in it.
  if (last == first || last < start || last >= end) return true;
  return edges.column_coverage(last) == 1;
}

std::uint8_t ClipMask::coverage_at(std::int32_t x, std::int32_t y) const {
  // The bounds are tested first because apply_row expects a pixel inside them and would leave the
  // starting 255 unchanged for a Rect.
  if (x < bounds.x0 || x >= bounds.x1 || y < bounds.y0 || y >= bounds.y1) return 0;
  std::uint8_t v = 255;
  apply_row(y, x, std::span(&v, 1));
  return v;
}

}  // namespace tovu_gfx::raster
