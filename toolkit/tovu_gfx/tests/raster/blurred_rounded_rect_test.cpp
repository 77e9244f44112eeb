#include "tovu_gfx/raster/blurred_rounded_rect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovu_gfx::raster {
namespace {

using tovu_core::geom::Rect;
using tovu_core::geom::RoundedRect;

double phi(double u) { return 0.5 * std::erfc(-u / std::sqrt(2.0)); }

// The rounded rectangle's indicator convolved with a Gaussian, at a pixel centre, by
// integrating exact row extents over y in double precision.
double reference_blur(const RoundedRect& rr, double sigma, double cx, double cy) {
  const double x0 = rr.rect.min.x, y0 = rr.rect.min.y, x1 = rr.rect.max.x, y1 = rr.rect.max.y;
  auto inset = [](double r, double d) {  // d: distance from the edge the corner touches
    if (r <= 0 || d >= r) return 0.0;
    double t = r - d;
    return r - std::sqrt(std::max(r * r - t * t, 0.0));
  };
  const int steps = 600;
  double dy = (y1 - y0) / steps, sum = 0;
  for (int i = 0; i < steps; ++i) {
    double v = y0 + (i + 0.5) * dy;
    double left = x0 + std::max(inset(rr.radii[0], v - y0), inset(rr.radii[3], y1 - v));
    double right = x1 - std::max(inset(rr.radii[1], v - y0), inset(rr.radii[2], y1 - v));
    double gy = std::exp(-0.5 * (cy - v) * (cy - v) / (sigma * sigma)) / (sigma * std::sqrt(2 * M_PI));
    sum += gy * (phi((cx - left) / sigma) - phi((cx - right) / sigma)) * dy;
  }
  return sum;
}

TEST(BlurredRoundedRect, NormalCdfAndArcInset) {
  EXPECT_EQ(normal_cdf(5.7f), 1.0f);
  EXPECT_EQ(normal_cdf(-5.7f), 0.0f);
  for (float u : {-3.0f, -1.0f, -0.2f, 0.0f, 0.4f, 2.5f}) EXPECT_NEAR(normal_cdf(u), phi(u), 2e-7) << u;
  EXPECT_EQ(mean_arc_inset(0, 0, 1), 0);
  EXPECT_EQ(mean_arc_inset(5, 5, 6), 0);
  // Over the whole radius the mean gap under the tangent is r − πr/4.
  EXPECT_NEAR(mean_arc_inset(4, 0, 4), 4 - M_PI, 1e-12);
}

TEST(BlurredRoundedRect, MatchesANumericalGaussianWithinOneLevel) {
  struct Box {
    float x, y, w, h;
  };
  const Box boxes[] = {{3.25f, 5.5f, 20, 12}, {0, 0, 40, 40}, {2.5f, 1, 3, 30}};
  const float radii[] = {0, 5, 60};  // 60 is larger than every box: normal form shrinks it
  const float sigmas[] = {0.4f, 2, 7.5f, 30};
  BlurredRoundedRect blur;
  std::vector<float> values;
  for (const Box& b : boxes) {
    for (float r : radii) {
      RoundedRect rr = RoundedRect::make(Rect::from_xywh(b.x, b.y, b.w, b.h), {r, r * 0.5f, r, 0});
      for (float sigma : sigmas) {
        blur.set(rr, sigma);
        float pad = 3 * sigma + 2;
        PixelRect extent{floor_i32(b.x - pad), floor_i32(b.y - pad), ceil_i32(b.x + b.w + pad),
                         ceil_i32(b.y + b.h + pad)};
        blur.values(extent, {}, values);
        const auto w = static_cast<std::size_t>(extent.width());
        double worst = 0;
        // Every pixel of small extents; a lattice of about 30 × 30 on large ones.
        const std::int32_t step_x = std::max<std::int32_t>(1, static_cast<std::int32_t>(extent.width() / 30));
        const std::int32_t step_y = std::max<std::int32_t>(1, static_cast<std::int32_t>(extent.height() / 30));
        for (std::int32_t y = extent.y0; y < extent.y1; y += step_y) {
          for (std::int32_t x = extent.x0; x < extent.x1; x += step_x) {
            double expected = reference_blur(rr, sigma, x + 0.5, y + 0.5);
            double got = values[static_cast<std::size_t>(y - extent.y0) * w + static_cast<std::size_t>(x - extent.x0)];
            worst = std::max(worst, std::fabs(got - expected));
          }
        }
        EXPECT_LE(worst, 1.0 / 255) << "box " << b.w << "x" << b.h << " r " << r << " sigma " << sigma;
      }
    }
  }
}

TEST(BlurredRoundedRect, SkippedSpansStayZeroAndFlatRowsAreFound) {
  BlurredRoundedRect blur;
  RoundedRect rr = RoundedRect::make(Rect::from_xywh(0, 0, 100, 100), 4);
  blur.set(rr, 2);
  PixelRect extent{-8, -8, 108, 108};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans(116, {20, 90});
  std::vector<float> values;
  blur.values(extent, spans, values);
  for (std::size_t row = 0; row < 116; ++row)
    for (std::size_t col = 20; col < 90; ++col) ASSERT_EQ(values[row * 116 + col], 0.0f);
  // Rows farther than 3σ from the corners are evaluated once.
  auto flat = blur.flat_rows();
  EXPECT_FALSE(flat.empty());
  EXPECT_GT(values[60 * 116 + 12], 0.9f);
}

}  // namespace
}  // namespace tovu_gfx::raster
