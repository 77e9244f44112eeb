#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "tovu_gfx/path/flatten.h"
#include "tovu_gfx/path/path.h"
#include "tovu_gfx/raster/accumulator.h"
#include "tovu_gfx/raster/coverage_buffer.h"

namespace tovu_gfx::raster {

// Turns accumulator row `cells` [start, end) into coverage bytes of `out` (width bytes) under
// the fill rule; returns the row's span. Runs of zero cells become block fills; with the row's
// bitmap of written blocks (Accumulator::touched_row) unwritten blocks are not even read.
// `zeroed`: `out` is all 0 already, so runs of 0 bytes are left as they are; otherwise every
// byte of the span is written. A few bytes after the returned span may be set to 0.
Span convert_row(const float* cells, Span span, FillRule rule, std::span<std::uint8_t> out,
                 const std::uint64_t* touched = nullptr, bool zeroed = true);
// The same, one pixel at a time: the reference the optimised route is tested against.
Span convert_row_plain(const float* cells, Span span, FillRule rule, std::span<std::uint8_t> out);

// The pixels bounds reach: {floor_i32(min.x), floor_i32(min.y), ceil_i32(max.x), ceil_i32(max.y)},
// all four at once on the AVX2 route.
PixelRect pixel_box(const Rect& bounds);

// Coverage of a winding area under a fill rule, in 0..1: non-zero saturates, even-odd is a
// triangle wave of period 2.
inline float winding_coverage(float a, FillRule rule) {
  if (rule == FillRule::NonZero) return std::min(std::fabs(a), 1.0f);
  float r = a - 2 * std::trunc(a * 0.5f);
  if (r < 0) r += 2;
  return r > 1 ? 2 - r : r;
}

// Exact-area anti-aliased coverage of paths. Long-lived scratch: nothing is allocated per
// call once the buffers are large enough.
class Rasterizer {
 public:
  // The coverage of `path` under `t` within `clip`; valid until the next call.
  const CoverageBuffer& fill_path(const Path& path, const Transform& t, const PixelRect& clip);

  // Selects the per-pixel row conversion and the line-by-line, row-by-row walk, with no
  // repeated rows copied (for testing the optimised routes against them).
  void use_plain_routes(bool plain) {
    plain_rows_ = plain;
    accumulator_.use_plain_lines(plain);
  }

 private:
  Polylines polylines_;
  Accumulator accumulator_;
  CoverageBuffer coverage_;
  bool plain_rows_ = false;
};

}  // namespace tovu_gfx::raster
