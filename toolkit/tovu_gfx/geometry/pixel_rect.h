#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tovu_gfx {

// Float to i32 with saturation; NaN gives 0.
inline std::int32_t saturate_i32(double v) {
  if (std::isnan(v)) return 0;
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}
inline std::int32_t floor_i32(double v) {
  return saturate_i32(std::floor(v));
}
inline std::int32_t ceil_i32(double v) {
  return saturate_i32(std::ceil(v));
}
// saturate_i32(std::round(v)), halves away from zero, without a library call where the float
// may have a fraction.
inline std::int32_t round_i32(float v) {
  // From 2^23 on every float is whole; NaN and the infinities go the plain way too.
  if (!(std::fabs(v) < 8388608.0f)) return saturate_i32(std::round(double{v}));
  const std::int32_t whole = static_cast<std::int32_t>(v);  // toward zero
  const float rest = v - static_cast<float>(whole);         // exact
  return whole + (rest >= 0.5f) - (rest <= -0.5f);
}

// Device pixels, maximum exclusive; empty when x0 >= x1 or y0 >= y1.
struct PixelRect {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;

  static constexpr PixelRect unbounded() {
    return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
            std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()};
  }

  constexpr bool is_empty() const { return x0 >= x1 || y0 >= y1; }
  // Widths in 64 bits: an unbounded rectangle spans more than i32 holds.
  constexpr std::int64_t width() const { return std::max<std::int64_t>(std::int64_t{x1} - x0, 0); }
  constexpr std::int64_t height() const { return std::max<std::int64_t>(std::int64_t{y1} - y0, 0); }
  constexpr PixelRect intersect(const PixelRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  // The intersection, or (0, 0, 0, 0) when it is empty.
  constexpr PixelRect intersect_or_zero(const PixelRect& o) const {
    PixelRect r = intersect(o);
    return r.is_empty() ? PixelRect{} : r;
  }
  // Too many pixels to build coverage for (see MAX_TARGET_PIXELS).
  constexpr bool is_oversized() const;
  // The smallest rectangle holding both; an empty operand is left out.
  constexpr PixelRect union_with(const PixelRect& o) const {
    if (o.is_empty()) return *this;
    if (is_empty()) return o;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  constexpr bool contains(const PixelRect& o) const {
    return x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1;
  }

  friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Coverage targets larger than this are refused (nothing is drawn), so that hostile
// coordinates under an unbounded clip cannot demand unbounded memory: 2^26 pixels is more
// than an 8K screen.
inline constexpr std::int64_t MAX_TARGET_PIXELS = std::int64_t{1} << 26;

// Divides rather than multiplies: two unbounded sides overflow 64 bits.
constexpr bool PixelRect::is_oversized() const {
  return width() > 0 && height() > MAX_TARGET_PIXELS / width();
}

}  // namespace tovu_gfx
