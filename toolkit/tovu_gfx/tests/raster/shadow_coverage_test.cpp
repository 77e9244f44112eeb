/*
 * Checks the bytes of ShadowCoverage against a slow numerical reference and pins down its cache
 * behaviour. The reference finds the shape's left and right edge at a given height, then sums
 * strips of it, either as plain pixel area or weighted by a Gaussian. One test compares sampled
 * pixels with that reference, another fixes bytes that can be worked out by hand. The last drives
 * box_shadow through a sequence where each step depends on the entries left by the one before, so
 * its order matters.
 */
#include "tovu_gfx/raster/shadow_coverage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovu_gfx::raster {
namespace {

using tovu_core::geom::Rect;
using tovu_core::geom::RoundedRect;

// Standard normal cumulative distribution. Going through erfc keeps precision for very negative u,
// where 1 + erf would cancel.
double phi(double u) { return 0.5 * std::erfc(-u / std::sqrt(2.0)); }

// Holds a reference, so it must not outlive the rounded rectangle. It doesn't test v against the
// top and bottom; callers pass only heights inside the shape.
struct Rows {
  const RoundedRect& rr;
  // Horizontal extent of the shape at height v.
  std::pair<double, double> at(double v) const {
    // How far a corner of radius r pulls the side in at distance d from the top or bottom edge.
    // With r = 5 and d = 2, t is 3 and the inset is 5 - sqrt(25 - 9) = 1. From d = r onwards the
    // side is straight.
    auto inset = [](double r, double d) {
      if (r <= 0 || d >= r) return 0.0;
      double t = r - d;
      return r - std::sqrt(std::max(r * r - t * t, 0.0));
    };
    const double x0 = rr.rect.min.x, y0 = rr.rect.min.y, x1 = rr.rect.max.x, y1 = rr.rect.max.y;
    return {x0 + std::max(inset(rr.radii[0], v - y0), inset(rr.radii[3], y1 - v)),
            x1 - std::max(inset(rr.radii[1], v - y0), inset(rr.radii[2], y1 - v))};
  }
};

// Exact pixel area of a rounded rectangle, integrated over fine horizontal strips.
double area_in_pixel(const RoundedRect& rr, int px, int py) {
  const int steps = 256;
  double sum = 0;
  for (int i = 0; i < steps; ++i) {
    // Strips are sampled at their middle; the overlap in x is computed exactly for each one.
    double v = py + (i + 0.5) / steps;
    if (v < rr.rect.min.y || v >= rr.rect.max.y) continue;
    auto [l, r] = Rows{rr}.at(v);
    // The outer max drops strips that miss the pixel, whose difference would be negative.
    sum += std::max(0.0, std::min(r, px + 1.0) - std::max(l, double(px))) / steps;
  }
  return sum;
}

// The shape convolved with a Gaussian, sampled at the pixel centre.
double blurred_at(const RoundedRect& rr, double sigma, int px, int py) {
  // Without blur the Gaussian would divide by zero, and the result is plain pixel coverage.
  if (sigma == 0) return area_in_pixel(rr, px, py);
  const int steps = 500;
  const double y0 = rr.rect.min.y, y1 = rr.rect.max.y, dy = (y1 - y0) / steps;
  const double cx = px + 0.5, cy = py + 0.5;
  double sum = 0;
  for (int i = 0; i < steps; ++i) {
    double v = y0 + (i + 0.5) * dy;
    auto [l, r] = Rows{rr}.at(v);
    double g = std::exp(-0.5 * (cy - v) * (cy - v) / (sigma * sigma)) / (sigma * std::sqrt(2 * M_PI));
    // The Gaussian separates: its mass between l and r has a closed form in x, so only y needs
    // summing.
    sum += g * (phi((cx - l) / sigma) - phi((cx - r) / sigma)) * dy;
  }
  return sum;
}

TEST(ShadowCoverage, OuterAndInsetShadowsMatchABruteForceGaussian) {
  struct Case {
    float w, h, radius, blur, spread, dx, dy;
    bool inset;
  };
  const Case cases[] = {
      {24, 16, 0, 0, 0, 3.5f, 2, false},      // zero blur: exact coverage outside the caster
      {24, 16, 6, 4, 0, 2, 3, false},
      {30, 20, 40, 10, 2, -1.25f, 4, false},  // radius larger than the box
      {12, 40, 3, 1, -1, 0, 0, false},
      {20, 20, 5, 120, 0, 0, 6, false},       // huge blur
      {30, 24, 8, 6, 1, 2, 2, true},
      {30, 24, 0, 0, 3, 1.5f, 0, true},
  };
  ShadowCoverage shadows;
  CoverageBuffer out;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " r" << c.radius << " blur " << c.blur
                                      << (c.inset ? " inset" : ""));
    RoundedRect caster = RoundedRect::make(Rect::from_xywh(10.25f, 7.5f, c.w, c.h), c.radius);
    BoxShadow shadow{{c.dx, c.dy}, c.blur, c.spread, {}, c.inset};
    shadows.compute(caster, shadow, PixelRect::unbounded(), out);
    // A positive spread grows an outer shadow but shrinks the hole of an inset one, hence the sign
    // flip.
    RoundedRect shape = RoundedRect{caster.rect.translate({c.dx, c.dy}), caster.radii}.expand(c.inset ? -c.spread : c.spread);
    // The blur value is twice the standard deviation: blur 10 gives sigma 5.
    const double sigma = c.blur / 2.0;
    const PixelRect& b = out.rect();
    // An empty buffer would skip the loops below and pass with worst still 0.
    ASSERT_FALSE(b.is_empty());
    // Limits the costly reference to roughly 40 samples a row on wide buffers: a width of 400
    // gives a stride of 10, and anything under 80 checks each pixel.
    const int stride = std::max<int>(1, static_cast<int>(b.width() / 40));
    double worst = 0;
    for (int y = b.y0; y < b.y1; y += stride) {
      for (int x = b.x0; x < b.x1; x += stride) {
        double caster_area = area_in_pixel(caster, x, y);
        double s = blurred_at(shape, sigma, x, y);
        // An outer shadow is cut away where the caster covers the pixel; an inset one shows only
        // inside the caster, where the blurred hole leaves room.
        double expected = c.inset ? (1 - s) * caster_area : s * (1 - caster_area);
        // Within one level of the correctly rounded reference byte.
        worst = std::max(worst, std::fabs(out.at(x, y) - std::round(expected * 255)));
      }
    }
    EXPECT_LE(worst, 1.0);
  }
}

TEST(ShadowCoverage, EdgeCases) {
  ShadowCoverage shadows;
  CoverageBuffer out;
  RoundedRect caster = RoundedRect::make(Rect::from_xywh(2.5f, 2.5f, 10, 10), 0);
  // Nothing cast, nothing blurred: only the caster's anti-aliased edge, c·(1 − c).
  shadows.compute(caster, {{0, 0}, 0, 0, {}, false}, PixelRect::unbounded(), out);
  // The caster starts at x = 2.5, so column 2 is half covered.
  EXPECT_EQ(out.at(2, 5), 64);  // 0.5 · 0.5 · 255 = 63.75
  EXPECT_EQ(out.at(5, 5), 0);
  // An inset shadow whose spread eats the whole shape covers the whole caster.
  shadows.compute(caster, {{0, 0}, 0, 20, {}, true}, PixelRect::unbounded(), out);
  EXPECT_EQ(out.at(5, 5), 255);
  // With the hole gone, s is 0 and the caster's own coverage remains: 0.5 · 255 = 127.5, rounded
  // up.
  EXPECT_EQ(out.at(2, 5), 128);
  // Empty casters and non-finite blur produce nothing, or an unblurred shadow.
  shadows.compute(RoundedRect::make(Rect::from_xywh(0, 0, 0, 5), 0), {{1, 1}, 4, 0, {}, false},
                  PixelRect::unbounded(), out);
  EXPECT_TRUE(out.rect().is_empty());
  shadows.compute(caster, {{20, 0}, NAN, 0, {}, false}, PixelRect::unbounded(), out);
  // The NaN blur acts as zero: the shadow spans x from 22.5 to 32.5, so this pixel is fully
  // covered and clear of the caster.
  EXPECT_EQ(out.at(25, 5), 255);
  // A clip that excludes everything.
  shadows.compute(caster, {{0, 0}, 8, 0, {}, false}, {100, 100, 110, 110}, out);
  EXPECT_TRUE(out.rect().is_empty());
}

// Row by row without the position, so two results are comparable only if their rects match too.
std::vector<std::uint8_t> bytes_of(const CoverageBuffer& b) {
  std::vector<std::uint8_t> v;
  for (int y = b.rect().y0; y < b.rect().y1; ++y)
    for (int x = b.rect().x0; x < b.rect().x1; ++x) v.push_back(b.at(x, y));
  return v;
}

TEST(ShadowCoverage, CacheReusesWholePixelMovesAndColourChanges) {
  ShadowCoverage shadows;
  CoverageBuffer cached, direct;
  RoundedRect caster = RoundedRect::make(Rect::from_xywh(20.25f, 30.5f, 40, 20), 6);
  BoxShadow shadow{{2, 3}, 12, 1, {1, 0, 0, 1}, false};
  shadows.box_shadow(caster, shadow, PixelRect::unbounded(), cached);
  ASSERT_EQ(shadows.cached().size(), 1u);

  // A whole-pixel move keeps the fractions .25 and .5 of the caster's position, so the existing
  // entry can serve it.
  RoundedRect moved{caster.rect.translate({7, -5}), caster.radii};
  BoxShadow recoloured = shadow;
  recoloured.color = {0, 0, 1, 0.5f};
  // Cuts the right side, since the spread shape reaches x = 70.25; a reused entry must still be
  // clipped like a direct computation.
  const PixelRect clip{0, 0, 70, 60};
  shadows.box_shadow(moved, recoloured, clip, cached);
  EXPECT_EQ(shadows.cached().size(), 1u);
  shadows.compute(moved, shadow, clip, direct);
  EXPECT_EQ(cached.rect(), direct.rect());
  EXPECT_EQ(bytes_of(cached), bytes_of(direct));

  // Half a pixel changes the fraction from .25 to .75 and with it the antialiased edges, so a
  // second entry is needed.
  shadows.box_shadow(RoundedRect{caster.rect.translate({0.5f, 0}), caster.radii}, shadow,
                     PixelRect::unbounded(), cached);
  EXPECT_EQ(shadows.cached().size(), 2u);

  // Seventeen distinct shadows: the first one computed is evicted, hits do not reorder.
  const auto first_key = shadows.cached().front().key;
  // Fifteen new blurs on top of the two entries make seventeen, one more than the cache keeps.
  for (int i = 0; i < 15; ++i) {
    BoxShadow s = shadow;
    s.blur = 100.0f + static_cast<float>(i);
    shadows.box_shadow(caster, s, PixelRect::unbounded(), cached);
  }
  EXPECT_EQ(shadows.cached().size(), 16u);
  EXPECT_NE(shadows.cached().front().key, first_key);

  // Too large for the cache: computed directly, the cache is untouched.
  const auto before = shadows.cached().back().key;
  RoundedRect huge = RoundedRect::make(Rect::from_xywh(0, 0, 1500, 1000), 0);
  // The small clip doesn't make this shadow cacheable. New entries go to the back, so an unchanged
  // back key shows that nothing was added.
  shadows.box_shadow(huge, shadow, {0, 0, 50, 50}, cached);
  EXPECT_EQ(shadows.cached().back().key, before);
  EXPECT_FALSE(cached.rect().is_empty());
}

}  // namespace
}  // namespace tovu_gfx::raster
