#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "tovu_gfx/geometry/pixel_rect.h"
#include "tovu_gfx/raster/coverage_buffer.h"

namespace tovu_gfx::raster {

namespace clip {

// Coverage 255 everywhere inside the bounds.
struct Rect {
  friend bool operator==(const Rect&, const Rect&) = default;
};
// A rectangle with fractional device edges: a pixel's coverage is its area inside.
struct SoftRect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const SoftRect&, const SoftRect&) = default;

  double column_coverage(std::int64_t c) const;
  double row_coverage(std::int64_t y) const;
};
// One coverage byte per pixel of the bounds, rows of bounds-width bytes, top row first.
struct Mask {
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const Mask&, const Mask&) = default;
};

}  // namespace clip

using ClipShape = std::variant<clip::Rect, clip::SoftRect, clip::Mask>;

// Multiplies n coverage bytes by n others in place, 16 and then 4 at a time.
void multiply_row(std::uint8_t* dst, const std::uint8_t* src, std::size_t n);
// Multiplies n coverage bytes by one byte in place.
void multiply_row_by(std::uint8_t* dst, std::size_t n, std::uint8_t factor);

// One entry of the renderer's clip stack: per-pixel coverage limited to integer bounds.
// Pixels outside the bounds are clipped away; an empty clip is Rect with zero bounds.
struct ClipMask {
  ClipShape shape = clip::Rect{};
  PixelRect bounds;

  static ClipMask rect(const PixelRect& bounds) {
    return bounds.is_empty() ? ClipMask{} : ClipMask{clip::Rect{}, bounds};
  }
  // An axis-aligned device rectangle: Rect when its edges are whole pixels, else SoftRect.
  static ClipMask from_edges(double x0, double y0, double x1, double y1);
  // The coverage inside the enclosing clip, as a mask.
  static ClipMask from_coverage(const CoverageBuffer& coverage, const ClipMask& enclosing);
  // The same, its bytes written into `storage`'s room; `storage` is left empty when taken.
  static ClipMask from_coverage(const CoverageBuffer& coverage, const ClipMask& enclosing,
                                std::vector<std::uint8_t>& storage);
  // The clip moved by (dx, dy) and cut to `limit`.
  static ClipMask translate_into(const ClipMask& source, std::int32_t dx, std::int32_t dy,
                                 const PixelRect& limit);
  static ClipMask intersect(const ClipMask& a, const ClipMask& b);

  // Multiplies `row` (pixels (x + i, y), inside the bounds) by the clip's coverage.
  void apply_row(std::int32_t y, std::int32_t x, std::span<std::uint8_t> row) const;
  // Whether the soft rectangle covers every pixel of the span [x, x + length) of row y fully.
  static bool soft_rect_is_full(std::int32_t bounds_x0, std::int32_t bounds_x1,
                                const clip::SoftRect& edges, std::int32_t y, std::int32_t x,
                                std::size_t length);

  // The clip's coverage of one pixel (0 outside the bounds).
  std::uint8_t coverage_at(std::int32_t x, std::int32_t y) const;
  bool is_empty() const { return bounds.is_empty(); }
};

}  // namespace tovu_gfx::raster
