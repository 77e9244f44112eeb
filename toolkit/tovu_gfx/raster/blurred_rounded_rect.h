#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "tovu_core/geom/rounded_rect.h"
#include "tovu_gfx/geometry/pixel_rect.h"

namespace tovu_gfx::raster {

// The standard normal distribution function from the Abramowitz–Stegun erf approximation,
// in f32; exactly 0 and 1 beyond ±5.7.
float normal_cdf(float u);

// Mean horizontal inset of a quarter circle of radius r below its tangent over [a, b].
double mean_arc_inset(double r, double a, double b);

// A rounded rectangle cut into horizontal slabs (corner arcs replaced by their mean inset
// per slab), so its Gaussian blur is a sum of products of 1-D integrals per pixel.
class BlurredRoundedRect {
 public:
  struct Slab {
    double ya, yb, left, right;
  };
  // A half-open range of extent-relative indices.
  struct Range {
    std::size_t first = 0, end = 0;
    bool empty() const { return first >= end; }
  };

  void set(const tovu_core::geom::RoundedRect& rr, float sigma);

  // Blurred values for every pixel of `extent`, row-major. Pixels inside a row's span of
  // `full_spans` (extent-relative; (0, 0) for none) are left 0.
  void values(const PixelRect& extent, std::span<const std::pair<std::uint32_t, std::uint32_t>> full_spans,
              std::vector<float>& out);

  // One row at device row y; `flat` are the extent-relative flat columns and `skip` the
  // extent-relative columns to leave 0.
  void row_values(std::int32_t y, const PixelRect& extent, Range flat, Range skip,
                  std::span<float> out);

  const std::vector<Slab>& slabs() const { return slabs_; }
  // Rows of the last `values` call that were copied from one evaluated middle row.
  Range flat_rows() const { return flat_rows_; }

 private:
  std::vector<Slab> slabs_;
  std::vector<double> breaks_;
  std::vector<float> column_factors_;  // extent width × slab count, column-major by slab
  std::vector<float> middle_factors_;
  std::vector<float> row_weights_;
  std::vector<float> middle_row_;
  std::array<double, 4> core_{};  // top, bottom, left, right
  Range flat_rows_;
  float sigma_ = 0;
};

// One factor per slab for the column whose left edge is x.
void slab_factors(std::span<const BlurredRoundedRect::Slab> slabs, std::int32_t x,
                  std::span<float> out, float inv_sigma);

}  // namespace tovu_gfx::raster
