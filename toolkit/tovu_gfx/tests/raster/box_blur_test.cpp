/*
 * Checks the box blur, its downscaling and enlarging helpers, the dividers behind its averages and
 * the cache of finished blurs. Most blur tests compare the real code with a slow reference written
 * here, or one configuration of the real code with another, and demand equal pixels rather than
 * close ones. So the references fix each rounding step and the order of passes, not just the
 * mathematics. Random images come from fixed seeds. The vector route is process-wide state: tests
 * that switch it save the chosen route first and put it back before asserting.
 */
#include "tovu_gfx/raster/box_blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tovu_gfx/raster/blur_cache.h"
#include "tovu_gfx/raster/resample.h"
#include "tovu_gfx/vector_route.h"

namespace tovu_gfx::raster {
namespace {

using resample::Tap;

TEST(Resample, TapsAndGrow) {
  std::vector<Tap> t;
  // Output pixel i samples the source at (i + 0.5) / factor − 0.5; the floor and the pixel after
  // it, clamped to the largest index, are blended with the fraction in 256ths as weight. For i = 5
  // and factor 2 that is 2.25, so pixels 2 and 3 with weight 64, and 3 is clamped to 2.
  resample::taps(0, 6, 2, 2, t);
  EXPECT_EQ(t[0], (Tap{0, 0, 192}));  // s = -0.25 repeats the edge pixel
  EXPECT_EQ(t[1], (Tap{0, 1, 64}));
  EXPECT_EQ(t[2], (Tap{0, 1, 192}));
  EXPECT_EQ(t[5], (Tap{2, 2, 64}));

  // At factor 1 samples fall exactly on source pixels, so each weight is 0 and the second index,
  // though present, adds nothing.
  resample::taps(0, 3, 1, 2, t);
  EXPECT_EQ(t, (std::vector<Tap>{{0, 1, 0}, {1, 2, 0}, {2, 2, 0}}));

  const std::uint32_t lo = 0x80402010, hi = 0xFF00FF00;
  std::vector<std::uint32_t> out;
  // The weight belongs to the second pixel: 0 must give back the first exactly and 256 the second,
  // with no rounding drift at either end.
  const Tap edges[] = {{0, 1, 0}, {0, 1, 256}, {0, 1, 128}};
  resample::grow(std::vector<std::uint32_t>{lo, hi}, edges, out);
  EXPECT_EQ(out[0], lo);
  EXPECT_EQ(out[1], hi);
  // (hi·128 + lo·128 + 128) >> 8 per channel
  EXPECT_EQ(out[2], 0xC0209008u);

  out.clear();
  // With a largest index of 0 both ends of each tap are the same pixel, and (c·256 + 128) >> 8 is
  // c again, so the weight cannot matter.
  resample::taps(0, 7, 4, 0, t);
  resample::grow(std::vector<std::uint32_t>{lo}, t, out);
  for (std::uint32_t px : out) EXPECT_EQ(px, lo);
}

TEST(BoxBlur, PassWidthsAndScale) {
  // A box of width w has variance (w² − 1) / 12 and variances add up, so widths 1, 3 and 3 give 16
  // / 12, about 1.33, for the 1 asked for. Odd widths cannot hit each sigma exactly.
  BoxPasses p = box_passes(1.0f);  // wl = 1, m = 1
  EXPECT_EQ(p.widths[0], 1u);
  EXPECT_EQ(p.widths[1], 3u);
  EXPECT_EQ(p.widths[2], 3u);
  struct Case {
    float radius;
    std::size_t k;
  };
  // The scale becomes 2 at radius 8, doubles each time the radius does and stays at 16 from 64 on.
  // Together with the division by the scale this keeps the small image's sigma near 4 at each
  // threshold. NaN and 0 must fall back to full size.
  for (Case c : {Case{7.9f, 1},
                 {8, 2},
                 {15.9f, 2},
                 {16, 4},
                 {32, 8},
                 {64, 16},
                 {1000, 16},
                 {NAN, 1},
                 {0, 1}}) {
    EXPECT_EQ(BoxBlur::scale_for(c.radius), c.k) << c.radius;
  }
}

// The passes written out as plainly as possible: every output a full window sum.
std::vector<std::uint32_t> reference_blur(std::vector<std::uint32_t> img, std::size_t w,
                                          std::size_t h, float sigma) {
  BoxPasses passes = box_passes(sigma);
  auto ch = [](std::uint32_t px, int c) { return (px >> (8 * c)) & 0xFF; };
  // Each width runs across and then down before the next width starts. Results are rounded to 8
  // bits after each pass, so another order could change the last bit and break the exact
  // comparisons.
  for (std::size_t box : passes.widths) {
    auto b = static_cast<std::int64_t>((box - 1) / 2);
    if (b == 0) continue;
    for (int axis = 0; axis < 2; ++axis) {
      // The pass reads from a copy, because img is overwritten as it goes and later windows would
      // otherwise take in averages already written.
      std::vector<std::uint32_t> src = img;
      for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
          std::uint32_t out = 0;
          for (int c = 0; c < 4; ++c) {
            std::uint32_t sum = 0;
            for (std::int64_t d = -b; d <= b; ++d) {
              auto xx = static_cast<std::int64_t>(x), yy = static_cast<std::int64_t>(y);
              // Windows that hang over an edge repeat the edge pixel, so the divisor stays 2b + 1
              // everywhere, even when the box is wider than the image.
              if (axis == 0)
                xx = std::clamp<std::int64_t>(xx + d, 0, static_cast<std::int64_t>(w) - 1);
              else
                yy = std::clamp<std::int64_t>(yy + d, 0, static_cast<std::int64_t>(h) - 1);
              sum += ch(src[static_cast<std::size_t>(yy) * w + static_cast<std::size_t>(xx)], c);
            }
            // Adding b, half the odd width rounded down, rounds to nearest, and ties cannot occur.
            // With b = 1 a sum of 5 gives (5 + 1) / 3 = 2, for 1.67.
            out |= ((sum + static_cast<std::uint32_t>(b)) / static_cast<std::uint32_t>(2 * b + 1))
                   << (8 * c);
          }
          img[y * w + x] = out;
        }
      }
    }
  }
  return img;
}

std::vector<std::uint32_t> random_pixels(std::mt19937& rng, std::size_t n) {
  std::vector<std::uint32_t> px(n);
  for (auto& p : px) {
    std::uint32_t a = rng() & 0xFF;
    auto c = [&] { return a == 0 ? 0u : rng() % (a + 1); };  // keep them premultiplied
    // The compiler may evaluate the three c() calls in any order, so one seed can give different
    // colours on different compilers. Compare computed results with each other, not with stored
    // pixel values.
    p = a << 24 | c() << 16 | c() << 8 | c();
  }
  return px;
}

TEST(BoxBlur, RunningSumsMatchThePlainPasses) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 40; ++trial) {
    // Sides start at 1 while sigma goes up to 9, whose boxes are about 18 wide, so many windows
    // run past both edges at once.
    std::size_t w = 1 + rng() % 23, h = 1 + rng() % 17;
    float sigma = std::uniform_real_distribution<float>(0.2f, 9.0f)(rng);
    BoxBlur blur;
    blur.pixels() = random_pixels(rng, w * h);
    // The expected image has to be taken first, since the blur overwrites the same buffer; the
    // reference works on its own copy.
    auto expected = reference_blur(blur.pixels(), w, h, sigma);
    blur.blur_in_place(w, h, BoxBlur::Buffer::Pixels, sigma);
    ASSERT_EQ(blur.pixels(), expected) << w << "x" << h << " sigma " << sigma;
  }
}

// Downscale, blur and enlarge, each step written out plainly.
std::vector<std::uint32_t> reference_region(const std::vector<std::uint32_t>& img, std::size_t w,
                                            std::size_t h, float r) {
  std::size_t k = BoxBlur::scale_for(r);
  if (k == 1) return reference_blur(img, w, h, r);
  auto ch = [](std::uint32_t px, int c) { return (px >> (8 * c)) & 0xFF; };
  // Sizes round up, so a last block may be cut: 83 pixels at scale 16 make 6 blocks, the last one
  // holding just columns 80 to 82.
  std::size_t sw = (w + k - 1) / k, sh = (h + k - 1) / k;
  std::vector<std::uint32_t> small(sw * sh);
  for (std::size_t by = 0; by < sh; ++by)
    for (std::size_t bx = 0; bx < sw; ++bx) {
      std::uint32_t out = 0;
      for (int c = 0; c < 4; ++c) {
        // n counts the pixels really inside the image, so a cut block is averaged over its own
        // pixels and not darkened by missing ones. Adding n / 2 rounds to nearest.
        std::uint32_t sum = 0, n = 0;
        for (std::size_t y = by * k; y < std::min(h, by * k + k); ++y)
          for (std::size_t x = bx * k; x < std::min(w, bx * k + k); ++x, ++n)
            sum += ch(img[y * w + x], c);
        out |= ((sum + n / 2) / n) << (8 * c);
      }
      small[by * sw + bx] = out;
    }
  float kf = static_cast<float>(k);
  // Shrinking and enlarging blur too: a mean over k pixels adds variance (k² − 1) / 12 and linear
  // interpolation k² / 6. Both are taken off r², and the root is divided by k to count in small
  // pixels. For r = 8 and k = 2 that is √(64 − 0.92) / 2, about 3.97.
  small = reference_blur(
      small, sw, sh, std::sqrt(std::max(r * r - (kf * kf / 6 + (kf * kf - 1) / 12), 0.0f)) / kf);
  auto tap = [&](std::size_t i, std::size_t largest, std::size_t& i0, std::size_t& i1) {
    // Pixel centres are mapped onto pixel centres. At k = 4 output pixel 0 lands at −0.375, whose
    // floor is −1 and whose fraction is 0.625, so the weight is 160 and both indices clamp to 0.
    float t = (static_cast<float>(i) + 0.5f) / kf - 0.5f;
    auto f0 = static_cast<std::int64_t>(std::floor(t));
    i0 = static_cast<std::size_t>(
        std::clamp<std::int64_t>(f0, 0, static_cast<std::int64_t>(largest)));
    i1 = static_cast<std::size_t>(
        std::clamp<std::int64_t>(f0 + 1, 0, static_cast<std::int64_t>(largest)));
    return static_cast<std::uint32_t>(std::round((t - std::floor(t)) * 256));
  };
  auto mix = [&](std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    std::uint32_t out = 0;
    // The two weights add up to 256, so a channel cannot exceed 255: (255·256 + 128) >> 8 is 255.
    for (int c = 0; c < 4; ++c)
      out |= ((ch(a, c) * (256 - f) + ch(b, c) * f + 128) >> 8) << (8 * c);
    return out;
  };
  // Rows are widened first and mixed vertically second, with 8-bit rounding in between. Swapping
  // the two steps would not give the same pixels.
  std::vector<std::uint32_t> wide(w * sh), out(w * h);
  for (std::size_t y = 0; y < sh; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      std::size_t i0, i1;
      std::uint32_t f = tap(x, sw - 1, i0, i1);
      wide[y * w + x] = mix(small[y * sw + i0], small[y * sw + i1], f);
    }
  for (std::size_t y = 0; y < h; ++y) {
    std::size_t i0, i1;
    std::uint32_t f = tap(y, sh - 1, i0, i1);
    for (std::size_t x = 0; x < w; ++x) out[y * w + x] = mix(wide[i0 * w + x], wide[i1 * w + x], f);
  }
  return out;
}

TEST(BoxBlur, RegionsMatchThePlainRouteAtEveryScale) {
  std::mt19937 rng(11);
  Pixmap pm(90, 70);
  pm.pixels = random_pixels(rng, pm.pixels.size());
  BoxBlur blur;
  for (float r : {0.7f, 3.0f, 7.9f, 8.0f, 20.0f, 40.0f, 70.0f, 1000.0f}) {
    // The region is 83 by 58, and those sizes are repeated as literals in the reference call
    // below, so change them together. The reference sees only the cut-out pixels, which requires
    // the blur to repeat the region's own edges instead of reading the pixmap around it.
    PixelRect region{5, 3, 88, 61};
    std::vector<std::uint32_t> sub;
    for (int y = region.y0; y < region.y1; ++y)
      for (int x = region.x0; x < region.x1; ++x)
        sub.push_back(pm.pixels[static_cast<std::size_t>(y) * pm.width + x]);
    auto got = blur.blur_region(pm, region, r);
    auto expected = reference_region(sub, 83, 58, r);
    ASSERT_EQ(std::vector<std::uint32_t>(got.begin(), got.end()), expected) << "radius " << r;
  }
}

// A blur asked for part of its region gives that part as the whole blur does, at every scale.
TEST(BoxBlur, WantedPartsMatchTheWholeRegion) {
  std::mt19937 rng(13);
  Pixmap pm(90, 70);
  pm.pixels = random_pixels(rng, pm.pixels.size());
  const PixelRect region{5, 3, 88, 61};
  // The part blur is kept through all trials, so leftovers of earlier requests must not show, and
  // it is separate from whole so that it cannot disturb the result being compared against.
  BoxBlur whole, part;
  for (float r : {3.0f, 8.0f, 20.0f, 40.0f, 70.0f}) {
    const auto all = whole.blur_region(pm.pixels, pm.width, pm.height, region, r);
    for (int trial = 0; trial < 20; ++trial) {
      const std::int32_t x0 = std::int32_t(rng() % 95), y0 = std::int32_t(rng() % 70);
      // The wanted rectangle may be empty, or lie partly or wholly outside the region. Only its
      // overlap with the region is checked, so nothing is promised here about the other pixels.
      const PixelRect needed{x0, y0, x0 + std::int32_t(rng() % 40), y0 + std::int32_t(rng() % 30)};
      const auto got = part.blur_region(pm.pixels, pm.width, pm.height, region, r, needed);
      const PixelRect want = needed.intersect_or_zero(region);
      for (std::int32_t y = want.y0; y < want.y1; ++y) {
        for (std::int32_t x = want.x0; x < want.x1; ++x) {
          // A partial result keeps the layout of the whole region: rows are 83 apart and offsets
          // count from the region's corner, not from the wanted part's.
          const std::size_t at = std::size_t(y - region.y0) * 83 + std::size_t(x - region.x0);
          ASSERT_EQ(got[at], all[at]) << "radius " << r << " at " << x << ", " << y;
        }
      }
    }
  }
}

// Each vector route against the plain one: every width to 67 (the vector tails), wide boxes,
// and images of all-255 channels, whose sums are the largest a box can hold.
TEST(BoxBlur, EveryVectorRouteEqualsThePlainRoute) {
  const VectorRoute chosen = vector_route();
  std::mt19937 rng(21);
  for (VectorRoute route : {VectorRoute::Sse2, VectorRoute::Avx2}) {
    // A processor without the route skips it silently, so a pass there says nothing about that
    // route.
    if (!vector_route_supported(route)) continue;
    auto blur_both_ways = [&](const std::vector<std::uint32_t>& img, std::size_t w, std::size_t h,
                              float sigma) {
      std::vector<std::uint32_t> results[2];
      for (int r = 0; r < 2; ++r) {
        set_vector_route(r == 0 ? VectorRoute::Plain : route);
        BoxBlur blur;
        blur.pixels() = img;
        blur.blur_in_place(w, h, BoxBlur::Buffer::Pixels, sigma);
        results[r] = blur.pixels();
      }
      // Restored before the assertion, which leaves the lambda on failure; otherwise later tests
      // would run on the forced route.
      set_vector_route(chosen);
      ASSERT_EQ(results[1], results[0])
          << "route " << int(route) << " " << w << "x" << h << " sigma " << sigma;
    };
    for (std::size_t w = 0; w <= 67; ++w) {
      const std::size_t h = 1 + rng() % 9;
      std::vector<std::uint32_t> img = random_pixels(rng, w * h);
      if (w % 5 == 0) std::fill(img.begin(), img.end(), 0xFFFFFFFFu);
      // These images hold only fully clear and fully opaque pixels, the sharpest jumps for a
      // running sum. Opaque pixels may take any colour and still be premultiplied. Where both
      // conditions hold, as at 35, this one replaces the white fill.
      if (w % 7 == 0) {
        for (auto& p : img) p = rng() % 2 ? 0u : 0xFF000000u | (rng() & 0xFFFFFF);
      }
      const float sigma = w % 3 == 0 ? std::uniform_real_distribution<float>(0.2f, 40.0f)(rng)
                                     : std::uniform_real_distribution<float>(0.2f, 6.0f)(rng);
      // A fatal assertion inside the lambda returns only from the lambda, so this wrapper is what
      // stops the test.
      ASSERT_NO_FATAL_FAILURE(blur_both_ways(img, w, h, sigma));
    }
    // Every height to 67 too: the rows go through a turned copy, so heights are its widths.
    for (std::size_t h = 0; h <= 67; ++h) {
      const std::size_t w = 1 + rng() % 40;
      std::vector<std::uint32_t> img = random_pixels(rng, w * h);
      if (h % 5 == 0) std::fill(img.begin(), img.end(), 0xFFFFFFFFu);
      // 100.75 takes boxes of 201 (which has a divider) and 203 (which has none); 140 boxes
      // past 255.
      constexpr float kWide[] = {100.75f, 60.0f, 140.0f};
      // Every fourth height takes the next wide sigma in turn: 0 gets 100.75, 4 gets 60, 8 gets
      // 140 and 12 gets 100.75 again.
      const float sigma =
          h % 4 == 0 ? kWide[h / 4 % 3] : std::uniform_real_distribution<float>(0.2f, 8.0f)(rng);
      ASSERT_NO_FATAL_FAILURE(blur_both_ways(img, w, h, sigma));
    }
    // Whole regions at every scale: block means (whole and cut blocks at the edges) and the
    // horizontal enlargement.
    Pixmap pm(70, 45);
    pm.pixels = random_pixels(rng, pm.pixels.size());
    // The first 600 pixels are eight full rows of 70 and 40 pixels of the ninth, so blocks near
    // the top mix white with random pixels.
    std::fill(pm.pixels.begin(), pm.pixels.begin() + 600, 0xFFFFFFFFu);
    for (float radius : {8.0f, 20.0f, 40.0f, 70.0f}) {
      for (std::int32_t x1 = 1; x1 <= 67; x1 += 3) {
        // x1 runs 1, 4, up to 67, so x1 % 3 is 1 each time and the width is x1 + 2, from 3 to 69.
        // The right edge then reaches 70, the pixmap's full width; a larger x1 would need a wider
        // pixmap.
        const PixelRect region{x1 % 3, 1, x1 + 3, 2 + x1 % 43};
        std::vector<std::uint32_t> results[2];
        for (int r = 0; r < 2; ++r) {
          set_vector_route(r == 0 ? VectorRoute::Plain : route);
          BoxBlur blur;
          auto got = blur.blur_region(pm, region, radius);
          results[r].assign(got.begin(), got.end());
        }
        set_vector_route(chosen);
        ASSERT_EQ(results[1], results[0])
            << "route " << int(route) << " radius " << radius << " width " << region.width();
      }
    }
    // Enlarging rows: the vertical mix from every start within four pixels.
    for (std::size_t n = 0; n <= 67; ++n) {
      const std::size_t at = n % 4;
      std::vector<std::uint32_t> lo = random_pixels(rng, at + n), hi = random_pixels(rng, at + n);
      if (n % 5 == 0) std::fill(hi.begin(), hi.end(), 0xFFFFFFFFu);
      // Weights 0 and 256 are the ends where only one row counts; 256 does not fit in a byte,
      // which a vector route has to allow for.
      for (std::uint32_t weight : {0u, 1u, 128u, 255u, 256u}) {
        std::vector<std::uint32_t> out[2] = {std::vector<std::uint32_t>(at + n),
                                             std::vector<std::uint32_t>(at + n)};
        for (int r = 0; r < 2; ++r) {
          set_vector_route(r == 0 ? VectorRoute::Plain : route);
          resample::mix_rows(std::span(lo).subspan(at), std::span(hi).subspan(at), weight,
                             std::span(out[r]).subspan(at));
        }
        set_vector_route(chosen);
        ASSERT_EQ(out[1], out[0]) << "route " << int(route) << " length " << n << " weight "
                                  << weight;
      }
    }
  }
  EXPECT_EQ(vector_route(), chosen);
}

// Enlarging many rows with the same taps on the AVX2 route against the plain one: the taps of
// enlargements by every factor from every start (blocks of eight near one another, and blocks
// at the row's end, which must not read past it) and random taps (blocks that are not), for
// every count of taps to 67.
TEST(Resample, GrowRowsEqualsThePlainRoute) {
  if (!vector_route_supported(VectorRoute::Avx2)) GTEST_SKIP();
  const VectorRoute chosen = vector_route();
  std::mt19937 rng(61);
  std::vector<Tap> t;
  // One object serves calls with ever different taps, so what an earlier call left in it must not
  // reach a later result.
  resample::LaneTaps lanes;
  for (std::size_t n = 0; n <= 67; ++n) {
    for (int kind = 0; kind < 3; ++kind) {
      const std::size_t factor = std::size_t{1} << (n % 5), start = rng() % 9;
      const std::size_t width = 1 + (start + n) / factor + rng() % 3;
      resample::taps(start, start + n, factor, width - 1, t);
      // Kind 0 keeps the regular taps. Kind 1 draws both indices freely, so they may run backwards
      // or lie far apart, with weights from 0 to 256 inclusive.
      if (kind == 1) {
        for (Tap& tap : t) tap = {rng() % width, rng() % width, std::uint32_t(rng() % 257)};
      } else if (kind == 2 && n > 0) {
        t[rng() % n].hi = width - 1;  // one block reaching far
      }
      const std::size_t rows = 1 + rng() % 3, stride = n + 5;
      const std::vector<std::uint32_t> src = random_pixels(rng, rows * width);
      // Each output row is followed by five spare pixels holding 7. The whole buffer is compared,
      // so a route that writes past its row's end differs from the plain one.
      std::vector<std::uint32_t> out[2] = {std::vector<std::uint32_t>(rows * stride, 7),
                                           std::vector<std::uint32_t>(rows * stride, 7)};
      for (int r = 0; r < 2; ++r) {
        set_vector_route(r == 0 ? VectorRoute::Plain : VectorRoute::Avx2);
        resample::grow_rows(src.data(), width, rows, t, out[r].data(), stride, lanes);
      }
      set_vector_route(chosen);
      ASSERT_EQ(out[1], out[0]) << "taps " << n << " kind " << kind << " factor " << factor;
    }
  }
}

// One blur kept across regions, as a renderer keeps it, against a fresh one for each: regions
// whose sizes repeat, change by a pixel or change scale, so kept enlargement taps must follow.
TEST(BoxBlur, AKeptBlurEqualsAFreshOne) {
  std::mt19937 rng(67);
  Pixmap pm(90, 70);
  pm.pixels = random_pixels(rng, pm.pixels.size());
  BoxBlur kept;
  // Widths 80 and 79 both shrink to 40 blocks at scale 2, yet need enlargements of different
  // length, so the small size alone cannot tell whether kept taps still fit. Heights 58 and 59 do
  // the same at scale 4, with 15 blocks.
  const PixelRect regions[] = {{3, 2, 83, 60}, {3, 2, 83, 60}, {4, 2, 83, 60}, {3, 2, 83, 61},
                               {0, 0, 90, 70}, {3, 2, 83, 60}, {10, 5, 40, 30}};
  for (float radius : {9.0f, 9.0f, 20.0f, 9.0f, 40.0f}) {
    for (const PixelRect& region : regions) {
      auto got = kept.blur_region(pm, region, radius);
      const std::vector<std::uint32_t> from_kept(got.begin(), got.end());
      BoxBlur fresh;
      auto want = fresh.blur_region(pm, region, radius);
      ASSERT_EQ(from_kept, std::vector<std::uint32_t>(want.begin(), want.end()))
          << "radius " << radius << " width " << region.width() << " height " << region.height();
    }
  }
}

TEST(BoxBlur, UniformAndSinglePixelRegionsComeBackUnchanged) {
  BoxBlur blur;
  Pixmap pm(50, 40);
  // White fills every channel: the largest block sums the downscale can meet.
  for (std::uint32_t colour : {0xFF3366CCu, 0xFFFFFFFFu}) {
    std::fill(pm.pixels.begin(), pm.pixels.end(), colour);
    // These radii use scales 1, 2, 8 and 16. A white 16 × 16 block sums to 65280 per channel, and
    // 65408 with the rounding half, just within 16 bits.
    for (float r : {2.0f, 9.0f, 33.0f, 100.0f}) {
      auto got = blur.blur_region(pm, {0, 0, 50, 40}, r);
      for (std::uint32_t px : got) ASSERT_EQ(px, colour) << r;
    }
  }
  // Only this pixel changes and its neighbours stay white, so any read outside the one-pixel
  // region would show in the result.
  pm.pixels[0] = 0x80402010;
  auto one = blur.blur_region(pm, {0, 0, 1, 1}, 30.0f);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], 0x80402010u);
}

TEST(BoxBlurDeathTest, RowOutsideThePixmapStops) {
  BoxBlur blur;
  Pixmap pm(4, 4);
  // Rows 2 and 3 exist and row 4 is the first that does not, hence the number in the message. The
  // call runs in a child process, so its abort does not end the test run.
  EXPECT_DEATH(blur.blur_region(pm, {0, 2, 4, 6}, 3.0f), "row 4 is outside the height 4");
}

TEST(BlurCache, GetInsertAndRename) {
  BlurCache cache;
  const auto insert = [&](std::size_t index, const PixelRect& region, float radius,
                          std::vector<std::uint32_t> pixels) {
    // The pixels arrive by value because adopt swaps buffers with its argument; the caller's
    // vector stays intact for the comparisons that follow.
    cache.adopt(index, region, radius, pixels);
  };
  const PixelRect r{0, 0, 4, 4};
  EXPECT_EQ(cache.get(3, r, 5.0f), nullptr);
  std::vector<std::uint32_t> px(16, 7);
  insert(3, r, 5.0f, px);
  ASSERT_NE(cache.get(3, r, 5.0f), nullptr);
  EXPECT_EQ(*cache.get(3, r, 5.0f), px);
  // Index, region and radius must all match. A region of equal size but shifted by one pixel is a
  // miss, and so is a slightly different radius.
  EXPECT_EQ(cache.get(3, {1, 0, 5, 4}, 5.0f), nullptr);
  EXPECT_EQ(cache.get(3, r, 5.5f), nullptr);
  insert(9, r, NAN, px);
  // NaN equals nothing, itself included, so this entry can be stored but not found.
  EXPECT_EQ(cache.get(9, r, NAN), nullptr);

  // Pairs read new index, then old: the entry under 3 moves to 4. Entries that no pair names are
  // dropped, and the result is false if a named old index has no entry.
  std::vector<std::pair<std::size_t, std::size_t>> moves{{4, 3}, {0, 1}};
  EXPECT_FALSE(cache.rename(moves));  // nothing cached under 1
  EXPECT_NE(cache.get(4, r, 5.0f), nullptr);
  EXPECT_EQ(cache.get(3, r, 5.0f), nullptr);
  EXPECT_EQ(cache.size(), 1u);  // 9 was named by no pair
  EXPECT_TRUE(cache.rename({}));
  EXPECT_EQ(cache.size(), 0u);
  // A dropped entry's storage comes back under a new key with only the new pixels.
  const std::vector<std::uint32_t> small(4, 9);
  insert(5, {0, 0, 2, 2}, 1.0f, small);
  ASSERT_NE(cache.get(5, {0, 0, 2, 2}, 1.0f), nullptr);
  EXPECT_EQ(*cache.get(5, {0, 0, 2, 2}, 1.0f), small);
  EXPECT_EQ(cache.get(4, r, 5.0f), nullptr);
  EXPECT_EQ(cache.size(), 1u);

  // Adopting swaps buffers: the cache keeps the given pixels, the caller gets the old buffer.
  std::vector<std::uint32_t> fresh(16, 3);
  const std::uint32_t* data = fresh.data();
  const std::vector<std::uint32_t>& kept = cache.adopt(5, r, 2.0f, fresh);
  // The same address proves that the pixels were taken over and not copied.
  EXPECT_EQ(kept.data(), data);
  EXPECT_EQ(kept, std::vector<std::uint32_t>(16, 3));
  EXPECT_EQ(fresh, small);
  ASSERT_NE(cache.get(5, r, 2.0f), nullptr);
  // An index holds one entry, so adopting under 5 again replaced the earlier region and radius.
  EXPECT_EQ(cache.get(5, {0, 0, 2, 2}, 1.0f), nullptr);
  EXPECT_EQ(cache.size(), 1u);
}

// The multiply must give the quotient of every sum a box can hold: all of them for the narrow
// boxes, and the top of the range, where the error is largest, for wide ones and past 2^16.
TEST(BoxBlur, DividerIsExactForEveryBoxSum) {
  for (std::uint32_t d = 1; d <= 255; ++d) {
    const BoxDivider div(d);
    const NarrowDivider narrow(d);
    // The largest dividend is a white box plus the rounding half, 255d + (d − 1) / 2, which stays
    // below 256d. For d = 3 that is 766 against 768.
    for (std::uint32_t n = 0; n < 256 * d; ++n) {
      ASSERT_EQ(div(n), n / d) << n << " / " << d;
      ASSERT_EQ(narrow(n), n / d) << n << " / " << d;
    }
  }
  // The 16-bit lane divider, where one exists, and the widths that have none.
  std::size_t without = 0;
  for (std::uint32_t d = 3; d <= 255; d += 2) {
    const Divider16 div = Divider16::find(d);
    if (!div.exact) {
      ++without;
      continue;
    }
    for (std::uint32_t n = 0; n < 256 * d; ++n) ASSERT_EQ(div(n), n / d) << n << " / " << d;
  }
  // Makes sure that some widths really lack an exact 16-bit divider, so callers need another path
  // for them. At 257 the dividends reach 65791, which is beyond 16 bits.
  EXPECT_GT(without, 0u);
  EXPECT_FALSE(Divider16::find(203).exact);
  EXPECT_FALSE(Divider16::find(257).exact);
  std::mt19937 narrow_rng(3);
  for (std::uint32_t d : {257u, 1023u, 4095u, 30001u, 65535u}) {
    const NarrowDivider narrow(d);
    for (std::uint32_t n = 256 * d - 2048; n < 256 * d; ++n) ASSERT_EQ(narrow(n), n / d) << d;
    for (int i = 0; i < 2000; ++i) {
      const std::uint32_t n = narrow_rng() % (256 * d);
      ASSERT_EQ(narrow(n), n / d) << n << " / " << d;
    }
  }
  std::mt19937 rng(11);
  // 65535, 65536 and 65537 straddle 2^16. NarrowDivider is tried only up to 65535 above, while
  // BoxDivider has to go on past it.
  for (std::uint32_t d : {257u, 1023u, 4095u, 30001u, 65535u, 65536u, 65537u, 200001u}) {
    const BoxDivider div(d);
    for (std::uint32_t n = 256 * d - 2048; n < 256 * d; ++n) ASSERT_EQ(div(n), n / d) << d;
    for (int i = 0; i < 2000; ++i) {
      const std::uint32_t n = rng() % (256 * d);
      ASSERT_EQ(div(n), n / d) << n << " / " << d;
    }
  }
}

}  // namespace
}  // namespace tovu_gfx::raster
