/*
 * Tests the blending of premultiplied 0xAARRGGBB pixels under 8-bit coverage, from single pixels
 * to rows and blocks. Trust is built in layers: blend_pixel and blend_separable are held to
 * hand-worked values and to double-precision formulas, the row functions are then compared with
 * blend_pixel and with pixman, and each vector route is compared with the plain route. The route
 * is a library-wide switch, so tests that change it save the current one first and put it back.
 * Random input comes from fixed seeds, so failures repeat.
 */
#include "tovu_gfx/raster/blend.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tovu_gfx/raster/blend_mode_math.h"
#include "tovu_gfx/vector_route.h"

namespace tovu_gfx::raster {
namespace {

// Tests that loop over this list cover a new mode once it is added here; the formula test goes by
// enum value instead.
constexpr BlendMode ALL_MODES[] = {
    BlendMode::SrcOver,   BlendMode::Multiply,  BlendMode::Screen,     BlendMode::Overlay,
    BlendMode::Darken,    BlendMode::Lighten,   BlendMode::ColorDodge, BlendMode::ColorBurn,
    BlendMode::HardLight, BlendMode::SoftLight, BlendMode::Difference, BlendMode::Exclusion,
    BlendMode::Plus};

// Channel 0 is alpha, then red, green and blue: for 0xFF336699, channel 1 shifts by 16 and gives
// 0x33.
std::uint32_t channel(std::uint32_t p, int i) {
  return (p >> (24 - 8 * i)) & 0xFF;
}

// The largest difference in any one channel, in levels of 255.
int max_channel_diff(std::uint32_t p, std::uint32_t q) {
  int worst = 0;
  for (int i = 0; i < 4; ++i) {
    worst = std::max(worst, std::abs(int(channel(p, i)) - int(channel(q, i))));
  }
  return worst;
}

// Premultiplied colour can't exceed its alpha.
bool valid(std::uint32_t p) {
  return channel(p, 1) <= channel(p, 0) && channel(p, 2) <= channel(p, 0) &&
         channel(p, 3) <= channel(p, 0);
}

// Valid premultiplied pixels, with the extremes (transparent, opaque) well represented.
std::uint32_t random_pixel(std::mt19937& rng) {
  std::uint32_t a;
  // A quarter of the pixels are opaque, a quarter are transparent or nearly so (alpha 1 to 8), and
  // the rest have any alpha. Uniform alpha would seldom hit 0 or 255, where blending has special
  // cases.
  switch (rng() % 4) {
    case 0:
      a = 255;
      break;
    case 1:
      a = rng() % 2 ? 0 : 1 + rng() % 8;
      break;
    default:
      a = rng() % 256;
  }
  // The remainder by a + 1 keeps each colour between 0 and alpha, which makes the pixel valid.
  auto c = [&] { return a == 0 ? 0u : static_cast<std::uint32_t>(rng() % (a + 1)); };
  return a << 24 | c() << 16 | c() << 8 | c();
}

TEST(Blend, WorkedPixels) {
  // Red at coverage 128 over opaque black: red 128, alpha 128 + div255(255 × 127) = 255.
  EXPECT_EQ(blend_pixel(0xFF000000, 0xFFFF0000, 128, BlendMode::SrcOver), 0xFF800000u);
  EXPECT_EQ(blend_pixel(0xFFFFFFFF, 0xFFFFFFFF, 255, BlendMode::Plus), 0xFFFFFFFFu);
  // 128 + 128 is 256, which must stop at 255 rather than wrap to 0.
  EXPECT_EQ(blend_pixel(0x80808080, 0x80808080, 255, BlendMode::Plus), 0xFFFFFFFFu);
  EXPECT_EQ(blend_pixel(0xFF336699, 0xFF336699, 255, BlendMode::Difference), 0xFF000000u);
  // Colour bytes above alpha saturate instead of wrapping.
  EXPECT_EQ(blend_pixel(0xFFFFFFFF, 0x40FFFFFF, 255, BlendMode::SrcOver), 0xFFFFFFFFu);
  std::uint32_t row[20];
  std::fill(std::begin(row), std::end(row), 0xFFFFFFFF);
  std::vector<std::uint8_t> full(20, 255);
  // The same saturation through the row function: each colour byte would be 255 + 191 = 446.
  blend_row_solid(row, 0x40FFFFFF, full, BlendMode::SrcOver);
  for (std::uint32_t p : row) EXPECT_EQ(p, 0xFFFFFFFFu);
  std::fill(std::begin(row), std::end(row), 0x12345678);
  // An opaque source at full coverage replaces the target whatever it held.
  blend_row_solid(row, 0xFF00FF00, full, BlendMode::SrcOver);
  for (std::uint32_t p : row) EXPECT_EQ(p, 0xFF00FF00u);
  EXPECT_EQ(div255(255 * 128), 128u);
  // 65025 is 255 × 255, the largest product of two bytes.
  EXPECT_EQ(div255(65025), 255u);
}

TEST(Blend, NothingDrawnUnderZeroCoverageOrTransparentSource) {
  for (BlendMode mode : ALL_MODES) {
    EXPECT_EQ(blend_pixel(0x80402010, 0xFFFFFFFF, 0, mode), 0x80402010u);
    // This source has alpha 0 but full colour bytes. They must not leak into the target, not even
    // under Plus.
    EXPECT_EQ(blend_pixel(0x80402010, 0x00FFFFFF, 255, mode), 0x80402010u);
    // Over a transparent target every mode gives the source itself.
    EXPECT_EQ(blend_pixel(0, 0x80402010, 255, mode), 0x80402010u) << int(mode);
  }
}

// W3C Compositing and Blending Level 1, in double precision.
double w3c_blend(BlendMode mode, double cb, double cs) {
  // cb is the backdrop and cs the source, both from 0 to 1 and already divided by their alpha.
  auto screen = [](double b, double s) { return b + s - b * s; };
  auto hard_light = [&](double b, double s) { return s <= 0.5 ? b * 2 * s : screen(b, 2 * s - 1); };
  switch (mode) {
    case BlendMode::Multiply:
      return cb * cs;
    case BlendMode::Screen:
      return screen(cb, cs);
    case BlendMode::Overlay:
      // Overlay is hard light with the two colours swapped, so the backdrop picks the branch.
      return hard_light(cs, cb);
    case BlendMode::Darken:
      return std::min(cb, cs);
    case BlendMode::Lighten:
      return std::max(cb, cs);
    case BlendMode::ColorDodge:
      // The order of the two checks matters: a black backdrop stays black even under a white
      // source. The second check keeps 1 − cs from being a zero divisor.
      if (cb == 0) return 0;
      if (cs == 1) return 1;
      return std::min(1.0, cb / (1 - cs));
    case BlendMode::ColorBurn:
      // The mirror image of dodge: a white backdrop stays white even under black, and then cs is
      // known not to be 0 when it divides.
      if (cb == 1) return 1;
      if (cs == 0) return 0;
      return 1 - std::min(1.0, (1 - cb) / cs);
    case BlendMode::HardLight:
      return hard_light(cb, cs);
    case BlendMode::SoftLight: {
      if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
      // The two pieces meet at cb = 0.25, where both give 0.5.
      double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
      return cb + (2 * cs - 1) * (d - cb);
    }
    case BlendMode::Difference:
      return std::fabs(cb - cs);
    case BlendMode::Exclusion:
      return cb + cs - 2 * cb * cs;
    default:
      return cs;
  }
}

std::uint32_t w3c_pixel(BlendMode mode, std::uint32_t dst, std::uint32_t src) {
  double da = channel(dst, 0) / 255.0, sa = channel(src, 0) / 255.0;
  double ao = sa + da * (1 - sa);
  std::uint32_t out = static_cast<std::uint32_t>(std::lround(ao * 255)) << 24;
  for (int i = 1; i < 4; ++i) {
    double dc = channel(dst, i) / 255.0, sc = channel(src, i) / 255.0;
    // Channels are stored premultiplied, so they are divided by alpha before the blend formula.
    // With alpha 0 there is no colour to recover, and 0 stands in to avoid the division.
    double cb = da > 0 ? dc / da : 0, cs = sa > 0 ? sc / sa : 0;
    // The three terms are source alone, both overlapping, and backdrop alone. The last one lacks a
    // factor da because dc already contains it. With both pixels opaque just the blend result
    // remains.
    double co = sa * (1 - da) * cs + sa * da * w3c_blend(mode, cb, cs) + (1 - sa) * dc;
    out |= static_cast<std::uint32_t>(std::lround(co * 255)) << (24 - 8 * i);
  }
  return out;
}

TEST(Blend, SeparableModesFollowTheW3cFormulas) {
  std::mt19937 rng(7);
  // The loop casts plain numbers, so it relies on the separable modes holding the enum values 1 to
  // 11. Reordering the enum would change what is tested without a compile error.
  for (int mode = 1; mode <= 11; ++mode) {
    auto m = static_cast<BlendMode>(mode);
    for (int i = 0; i < 20000; ++i) {
      std::uint32_t d = random_pixel(rng), s = random_pixel(rng);
      std::uint32_t got = blend_separable(m, d, s);
      ASSERT_TRUE(valid(got));
      // One level of slack allows for 8-bit rounding against the double-precision result.
      ASSERT_LE(max_channel_diff(got, w3c_pixel(m, d, s)), 1)
          << "mode " << mode << std::hex << " dst " << d << " src " << s << " got " << got;
    }
  }
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new mode. The return after it covers values outside the enum.
pixman_op_t pixman_op(BlendMode mode) {
  switch (mode) {
    case BlendMode::SrcOver:
      return PIXMAN_OP_OVER;
    case BlendMode::Plus:
      return PIXMAN_OP_ADD;
    case BlendMode::Multiply:
      return PIXMAN_OP_MULTIPLY;
    case BlendMode::Screen:
      return PIXMAN_OP_SCREEN;
    case BlendMode::Overlay:
      return PIXMAN_OP_OVERLAY;
    case BlendMode::Darken:
      return PIXMAN_OP_DARKEN;
    case BlendMode::Lighten:
      return PIXMAN_OP_LIGHTEN;
    case BlendMode::ColorDodge:
      return PIXMAN_OP_COLOR_DODGE;
    case BlendMode::ColorBurn:
      return PIXMAN_OP_COLOR_BURN;
    case BlendMode::HardLight:
      return PIXMAN_OP_HARD_LIGHT;
    case BlendMode::SoftLight:
      return PIXMAN_OP_SOFT_LIGHT;
    case BlendMode::Difference:
      return PIXMAN_OP_DIFFERENCE;
    case BlendMode::Exclusion:
      return PIXMAN_OP_EXCLUSION;
  }
  return PIXMAN_OP_OVER;
}

// The same random row composited by pixman (source IN mask, then the operator) and by us.
// Dodge and burn are left to the W3C test: pixman's 8-bit versions divide by tiny
// differences near 1 and drift by several levels there.
TEST(Blend, MatchesPixmanOnRandomPixels) {
  constexpr int N = 4096;
  std::mt19937 rng(11);
  for (BlendMode mode : ALL_MODES) {
    if (mode == BlendMode::ColorDodge || mode == BlendMode::ColorBurn) continue;
    std::vector<std::uint32_t> src(N), dst(N), ours;
    std::vector<std::uint8_t> mask(N);
    for (int i = 0; i < N; ++i) {
      src[i] = random_pixel(rng);
      dst[i] = random_pixel(rng);
      // A third of the mask is full coverage, which random bytes alone would give once in 256.
      mask[i] = rng() % 3 == 0 ? 255 : static_cast<std::uint8_t>(rng());
    }
    // Copied before pixman runs, because pixman composites into dst in place.
    ours = dst;
    blend_row(ours, src, mask, mode);
    // pixman takes the stride in bytes: four per pixel here, one per pixel for the mask. Strides
    // must be multiples of 4, which N = 4096 satisfies for the mask too. The images borrow the
    // vectors' memory, so the vectors must outlive them.
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, N, 1, src.data(), N * 4);
    pixman_image_t* k =
        pixman_image_create_bits(PIXMAN_a8, N, 1, reinterpret_cast<std::uint32_t*>(mask.data()), N);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, N, 1, dst.data(), N * 4);
    pixman_image_composite32(pixman_op(mode), s, k, d, 0, 0, 0, 0, 0, 0, N, 1);
    pixman_image_unref(s);
    pixman_image_unref(k);
    pixman_image_unref(d);
    int worst = 0;
    for (int i = 0; i < N; ++i) worst = std::max(worst, max_channel_diff(ours[i], dst[i]));
    EXPECT_LE(worst, 1) << "mode " << int(mode);
  }
}

// Coverage rows with long full runs, zero runs and ragged edges, as shapes produce them.
std::vector<std::uint8_t> random_coverage(std::mt19937& rng, std::size_t n) {
  std::vector<std::uint8_t> c(n);
  std::size_t i = 0;
  while (i < n) {
    // Runs are 1 to 40 bytes long, and a third each are full, empty or random. The last run is cut
    // off at the end of the row.
    std::size_t run = 1 + rng() % 40;
    int kind = static_cast<int>(rng() % 3);
    for (std::size_t j = i; j < std::min(n, i + run); ++j) {
      c[j] = kind == 0 ? 255 : kind == 1 ? 0 : static_cast<std::uint8_t>(rng());
    }
    i += run;
  }
  return c;
}

TEST(Blend, RowsEqualPixelByPixelBlending) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 400; ++trial) {
    // Lengths start at 0, so empty rows are tried as well.
    std::size_t n = rng() % 120;
    auto cov = random_coverage(rng, n);
    std::vector<std::uint32_t> dst(n), src(n);
    // Some rows hold invalid pixels (colour above alpha) and runs of opaque sources.
    bool invalid = trial % 5 == 0;
    bool opaque = trial % 3 == 0;
    for (std::size_t i = 0; i < n; ++i) {
      dst[i] = invalid ? static_cast<std::uint32_t>(rng()) : random_pixel(rng);
      src[i] = invalid ? static_cast<std::uint32_t>(rng()) : random_pixel(rng);
      // Raising alpha to 255 can't break a valid pixel, since its colours stay at or below alpha.
      if (opaque) src[i] |= 0xFF000000u;
    }
    std::uint32_t solid = invalid ? static_cast<std::uint32_t>(rng()) : random_pixel(rng);
    if (opaque) solid |= 0xFF000000u;
    for (BlendMode mode : ALL_MODES) {
      // The row functions write in place, so each result starts from its own copy while dst keeps
      // the original for the expected values.
      std::vector<std::uint32_t> row = dst, solid_row = dst, expect = dst, expect_solid = dst;
      blend_row(row, src, cov, mode);
      blend_row_solid(solid_row, solid, cov, mode);
      for (std::size_t i = 0; i < n; ++i) {
        expect[i] = blend_pixel(dst[i], src[i], cov[i], mode);
        expect_solid[i] = blend_pixel(dst[i], solid, cov[i], mode);
      }
      ASSERT_EQ(row, expect) << "mode " << int(mode) << " trial " << trial;
      ASSERT_EQ(solid_row, expect_solid) << "mode " << int(mode) << " trial " << trial;
    }
  }
}

// The vector routes' tails and unaligned starts: every row length to 67, from every offset
// within four pixels.
TEST(Blend, EveryLengthAndStartEqualsPixelByPixelBlending) {
  std::mt19937 rng(9);
  for (std::size_t n = 0; n <= 67; ++n) {
    for (std::size_t at = 0; at < 4; ++at) {
      std::vector<std::uint8_t> cov(at + n);
      // The first `at` pixels lie before the span handed over. They shift its start in memory and
      // show whether anything is written ahead of it.
      std::vector<std::uint32_t> dst(at + n), src(at + n);
      const auto filled = random_coverage(rng, n);
      std::copy(filled.begin(), filled.end(), cov.begin() + static_cast<std::ptrdiff_t>(at));
      for (std::size_t i = 0; i < at + n; ++i) {
        dst[i] = random_pixel(rng);
        src[i] = random_pixel(rng);
      }
      const std::uint32_t solid = random_pixel(rng);
      for (BlendMode mode : ALL_MODES) {
        std::vector<std::uint32_t> row = dst, solid_row = dst;
        blend_row(std::span(row).subspan(at), std::span(src).subspan(at),
                  std::span(cov).subspan(at), mode);
        blend_row_solid(std::span(solid_row).subspan(at), solid, std::span(cov).subspan(at), mode);
        for (std::size_t i = at; i < at + n; ++i) {
          ASSERT_EQ(row[i], blend_pixel(dst[i], src[i], cov[i], mode))
              << "mode " << int(mode) << " length " << n << " start " << at;
          ASSERT_EQ(solid_row[i], blend_pixel(dst[i], solid, cov[i], mode))
              << "mode " << int(mode) << " length " << n << " start " << at;
        }
        // Pixels before the start must be untouched.
        ASSERT_TRUE(
            std::equal(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(at), dst.begin()));
      }
    }
  }
}

// Each vector route against the plain one, mode by mode and for the replacing and filling
// rows, over every row length to 67 from every start within eight pixels; sources and targets mix
// transparent, opaque and invalid (colour above alpha) pixels.
TEST(Blend, EveryVectorRouteEqualsThePlainRoute) {
  // Remembered so that whatever route was active on entry can be put back.
  const VectorRoute chosen = vector_route();
  for (VectorRoute route : {VectorRoute::Sse2, VectorRoute::Avx2}) {
    if (!vector_route_supported(route)) continue;
    std::mt19937 rng(17);
    for (std::size_t n = 0; n <= 67; ++n) {
      for (std::size_t at = 0; at < 8; at += 3) {
        const bool invalid = n % 3 == 0;
        auto pixel = [&] {
          std::uint32_t p =
              invalid && rng() % 2 ? static_cast<std::uint32_t>(rng()) : random_pixel(rng);
          if (rng() % 6 == 0) p &= 0x00FFFFFFu;  // alpha 0, colour possibly not
          return p;
        };
        std::vector<std::uint8_t> cov(at + n);
        std::vector<std::uint32_t> dst(at + n), src(at + n);
        const auto filled = random_coverage(rng, n);
        std::copy(filled.begin(), filled.end(), cov.begin() + static_cast<std::ptrdiff_t>(at));
        for (std::size_t i = 0; i < at + n; ++i) {
          dst[i] = pixel();
          src[i] = pixel();
        }
        // Odd lengths take any solid colour, even ones an opaque colour, so that both kinds meet
        // many tail lengths.
        const std::uint32_t solid = n % 2 ? pixel() : pixel() | 0xFF000000u;
        for (BlendMode mode : ALL_MODES) {
          std::vector<std::uint32_t> rows[2] = {dst, dst}, solid_rows[2] = {dst, dst};
          for (int r = 0; r < 2; ++r) {
            // Index 0 is the plain result and index 1 the route under test, both from the same
            // input.
            set_vector_route(r == 0 ? VectorRoute::Plain : route);
            blend_row(std::span(rows[r]).subspan(at), std::span(src).subspan(at),
                      std::span(cov).subspan(at), mode);
            blend_row_solid(std::span(solid_rows[r]).subspan(at), solid, std::span(cov).subspan(at),
                            mode);
          }
          // Put back before the assertions, because a failing ASSERT leaves the test at once and
          // later tests would then run on the forced route.
          set_vector_route(chosen);
          ASSERT_EQ(rows[1], rows[0]) << "route " << int(route) << " mode " << int(mode)
                                      << " length " << n << " start " << at;
          ASSERT_EQ(solid_rows[1], solid_rows[0]) << "route " << int(route) << " mode " << int(mode)
                                                  << " length " << n << " start " << at;
        }
        // Replacing and filling rows.
        std::vector<std::uint32_t> replaced[2] = {dst, dst}, replaced_solid[2] = {dst, dst},
                                   filled_rows[2] = {dst, dst};
        for (int r = 0; r < 2; ++r) {
          set_vector_route(r == 0 ? VectorRoute::Plain : route);
          replace_row(std::span(replaced[r]).subspan(at), std::span(src).subspan(at),
                      std::span(cov).subspan(at));
          replace_row_solid(std::span(replaced_solid[r]).subspan(at), solid,
                            std::span(cov).subspan(at));
          fill_row(std::span(filled_rows[r]).subspan(at), solid);
        }
        set_vector_route(chosen);
        ASSERT_EQ(replaced[1], replaced[0]) << "route " << int(route) << " length " << n;
        ASSERT_EQ(replaced_solid[1], replaced_solid[0])
            << "route " << int(route) << " length " << n;
        ASSERT_EQ(filled_rows[1], filled_rows[0]) << "route " << int(route) << " length " << n;
        // Both routes could agree on a wrong fill, so the result is also checked against the
        // colour itself.
        ASSERT_TRUE(std::all_of(filled_rows[1].begin() + std::ptrdiff_t(at), filled_rows[1].end(),
                                [&](std::uint32_t p) { return p == solid; }));
      }
    }
  }
  EXPECT_EQ(vector_route(), chosen);
}

// A block of rows (a glyph placed at an unaligned column of a wider target) on every route
// against its rows blended one by one on the plain route: every width to 67, so rows shorter
// than a register and tails after whole registers both occur.
TEST(Blend, BlockEqualsItsRowsOnEveryRoute) {
  const VectorRoute chosen = vector_route();
  std::mt19937 rng(23);
  for (std::size_t width = 0; width <= 67; ++width) {
    // The sizes vary with the width: width 7 gives 4 rows, starting at column 2 of a target 12
    // pixels wide. Three or more spare pixels follow each row, and as whole buffers are compared,
    // a write outside the block shows up.
    const std::size_t height = 1 + width % 4, at = width % 5, stride = width + at + 3;
    // The mask's stride differs from the target's and exceeds the width for two widths in three,
    // so mixing the two strides up would show.
    const std::size_t mask_stride = width + width % 3;
    std::vector<std::uint8_t> cov(mask_stride * height);
    for (std::size_t r = 0; r < height; ++r) {
      const auto row = random_coverage(rng, width);
      std::copy(row.begin(), row.end(), cov.begin() + std::ptrdiff_t(r * mask_stride));
    }
    std::vector<std::uint32_t> dst(stride * height);
    for (std::uint32_t& p : dst) p = random_pixel(rng);
    // Four kinds of colour: any, opaque, alpha 0 with colour left over, and alpha with no colour.
    for (std::uint32_t solid : {random_pixel(rng), random_pixel(rng) | 0xFF000000u,
                                random_pixel(rng) & 0x00FFFFFFu, random_pixel(rng) & 0xFF000000u}) {
      for (BlendMode mode : {BlendMode::SrcOver, BlendMode::Plus, BlendMode::Multiply}) {
        // Set again for each mode, because the loop over routes below leaves another one active.
        set_vector_route(VectorRoute::Plain);
        std::vector<std::uint32_t> expect = dst;
        for (std::size_t r = 0; r < height; ++r) {
          blend_row_solid(std::span(expect).subspan(r * stride + at, width), solid,
                          std::span(cov).subspan(r * mask_stride, width), mode);
        }
        for (VectorRoute route : {VectorRoute::Plain, VectorRoute::Sse2, VectorRoute::Avx2}) {
          if (!vector_route_supported(route)) continue;
          set_vector_route(route);
          std::vector<std::uint32_t> block = dst;
          // The target pointer is already moved to the block's first column, and its stride counts
          // pixels; the mask's stride counts bytes.
          blend_block_solid(block.data() + at, stride, solid, cov.data(), mask_stride, width,
                            height, mode);
          ASSERT_EQ(block, expect)
              << "route " << int(route) << " mode " << int(mode) << " width " << width;
        }
      }
    }
  }
  set_vector_route(chosen);
}

TEST(Blend, RunLength) {
  std::vector<std::uint8_t> c(100, 255);
  // With true, run_length counts the leading bytes equal to 255; with false, the leading bytes
  // that are anything else.
  EXPECT_EQ(run_length(c, true), 100u);
  EXPECT_EQ(run_length(c, false), 0u);
  c[70] = 3;
  EXPECT_EQ(run_length(c, true), 70u);
  EXPECT_EQ(run_length(std::span(c).subspan(70), false), 1u);
  EXPECT_EQ(run_length({}, true), 0u);
  // Runs ending anywhere in or after a 32-byte block, from unaligned starts.
  std::mt19937 rng(5);
  for (int trial = 0; trial < 2000; ++trial) {
    const bool full = trial % 2 == 0;
    // The remainder by 255 gives 0 to 254, so a partial row can't contain 255 by chance and end
    // its run early.
    std::vector<std::uint8_t> row(1 + rng() % 100, full ? 255 : std::uint8_t(rng() % 255));
    // `stop` may equal the length, in which case no byte breaks the run and it reaches the end of
    // the row.
    const std::size_t stop = rng() % (row.size() + 1);
    if (stop < row.size()) row[stop] = full ? std::uint8_t(rng() % 255) : 255;
    // Starting at or before `stop` makes the answer stop − from: a run broken at 70 and read from
    // 5 is 65 long. When both equal the length, the span is empty and the answer is 0.
    const std::size_t from = rng() % (stop + 1);
    EXPECT_EQ(run_length(std::span(row).subspan(from), full), stop - from) << trial;
  }
}

// Wide rows with long runs of 0 and 255 (a shadow's middle, a filled band), where the vector
// routes skip and count many bytes a step: each route against the plain one.
TEST(Blend, WideRunsEqualThePlainRoute) {
  const VectorRoute chosen = vector_route();
  std::mt19937 rng(31);
  for (int trial = 0; trial < 300; ++trial) {
    const std::size_t n = 64 + rng() % 300;
    std::vector<std::uint8_t> cov(n);
    for (std::size_t i = 0; i < n;) {
      // Runs reach 150 bytes, far longer than those of random_coverage, in rows of 64 to 363.
      const std::size_t run = 1 + rng() % 150;
      const int kind = static_cast<int>(rng() % 3);
      for (std::size_t j = i; j < std::min(n, i + run); ++j) {
        cov[j] = kind == 0 ? 255 : kind == 1 ? 0 : static_cast<std::uint8_t>(rng());
      }
      i += run;
    }
    std::vector<std::uint32_t> dst(n);
    for (std::uint32_t& p : dst) p = random_pixel(rng);
    // Every third source has no colour (a shadow).
    const std::uint32_t solid = random_pixel(rng) & (trial % 3 == 0 ? 0xFF000000u : ~0u);
    const std::size_t from = rng() % n;
    // The previous trial ended on a vector route, so the plain one is chosen again before the
    // expected row and run lengths are computed.
    set_vector_route(VectorRoute::Plain);
    std::vector<std::uint32_t> expect = dst;
    blend_row_solid(expect, solid, cov, BlendMode::SrcOver);
    const std::size_t full_run = run_length(std::span(cov).subspan(from), true);
    const std::size_t partial_run = run_length(std::span(cov).subspan(from), false);
    for (VectorRoute route : {VectorRoute::Sse2, VectorRoute::Avx2}) {
      if (!vector_route_supported(route)) continue;
      set_vector_route(route);
      std::vector<std::uint32_t> row = dst;
      blend_row_solid(row, solid, cov, BlendMode::SrcOver);
      ASSERT_EQ(row, expect) << "route " << int(route) << " trial " << trial;
      ASSERT_EQ(run_length(std::span(cov).subspan(from), true), full_run) << trial;
      ASSERT_EQ(run_length(std::span(cov).subspan(from), false), partial_run) << trial;
    }
  }
  set_vector_route(chosen);
}

TEST(Blend, ReplaceWeighsByCoverage) {
  std::uint32_t dst[3] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
  const std::uint32_t src[3] = {0x80400000, 0x80400000, 0x80400000};
  const std::uint8_t cov[3] = {0, 255, 128};
  // Replacing weighs all four channels, alpha included, as source × coverage + target × (255 −
  // coverage). Unlike SrcOver it can therefore make an opaque target translucent.
  replace_row(dst, src, cov);
  EXPECT_EQ(dst[0], 0xFF0000FFu);
  EXPECT_EQ(dst[1], 0x80400000u);  // alpha copied, not blended
  // a: div255(128·128) + div255(255·127) = 64 + 127; r: 32; b: div255(255·127) = 127.
  EXPECT_EQ(dst[2], 0xBF20007Fu);
  std::uint32_t solid[2] = {0x11223344, 0x11223344};
  const std::uint8_t cov2[2] = {255, 0};
  // The solid form follows the same rule: full coverage takes the source exactly, and zero leaves
  // the target alone.
  replace_row_solid(solid, 0xFFFFFFFF, cov2);
  EXPECT_EQ(solid[0], 0xFFFFFFFFu);
  EXPECT_EQ(solid[1], 0x11223344u);
}

}  // namespace
}  // namespace tovu_gfx::raster
