// Mutated geometry from a fixed seed through every coverage builder: nothing may crash, read
// out of bounds, overflow or allocate without bound, and every buffer keeps its invariants.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "raster_test_util.h"
#include "tovu_gfx/display/mask.h"
#include "tovu_gfx/path/path_builder.h"
#include "tovu_gfx/raster/clip_mask.h"
#include "tovu_gfx/raster/path_mask.h"
#include "tovu_gfx/raster/shape_rasterizer.h"

namespace tovu_gfx::raster {
namespace {

// A value from a mix of ordinary, fractional, huge and non-finite coordinates.
float wild(std::mt19937& rng) {
  // The last two values just miss the int32 range: 2147483648 is 2^31, one above its maximum, and
  // -2147483904 is the next float below -2^31, where floats are 256 apart.
  constexpr float specials[] = {0.0f,
                                -0.0f,
                                0.5f,
                                1e-30f,
                                -1e-30f,
                                65.0f,
                                1e9f,
                                -1e9f,
                                3e38f,
                                -3e38f,
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(),
                                2147483648.0f,
                                -2147483904.0f};
  // About one draw in four is special; the rest fall between -40 and 140, in and around the clips.
  if (rng() % 4 == 0) return specials[rng() % std::size(specials)];
  return std::uniform_real_distribution<float>(-40, 140)(rng);
}

Path wild_path(std::mt19937& rng) {
  PathBuilder b;
  // One to eight commands in any order, so a path can start with a line or a close before any
  // move_to, or repeat either.
  int n = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < n; ++i) {
    switch (rng() % 6) {
      case 0: b.move_to(wild(rng), wild(rng)); break;
      case 1: b.quad_to(wild(rng), wild(rng), wild(rng), wild(rng)); break;
      case 2: b.cubic_to(wild(rng), wild(rng), wild(rng), wild(rng), wild(rng), wild(rng)); break;
      case 3: b.close(); break;
      // Scaling the last argument turns the ordinary range into -0.4 to 1.4, while infinities and
      // NaN stay as they are.
      case 4: b.arc(wild(rng), wild(rng), wild(rng), wild(rng), wild(rng) * 0.01f); break;
      default: b.line_to(wild(rng), wild(rng)); break;
    }
  }
  Path p = b.build();
  p.fill_rule = static_cast<FillRule>(rng() % 3);
  return p;
}

// Scales and full matrices can come out singular, mirrored or non-finite, since every entry is a
// wild value.
Transform wild_transform(std::mt19937& rng) {
  switch (rng() % 4) {
    case 0: return Transform::IDENTITY;
    case 1: return Transform::scale(wild(rng), wild(rng));
    case 2: return Transform::translate(wild(rng), wild(rng));
    default: return Transform{wild(rng), wild(rng), wild(rng), wild(rng), wild(rng), wild(rng)};
  }
}

PixelRect wild_clip(std::mt19937& rng) {
  // Renderer-sized clips; the unbounded one is the masks' (below).
  switch (rng() % 3) {
    case 0: return {0, 0, 300, 200};
    case 1: return {-50, -50, 200, 150};
    default: return {static_cast<std::int32_t>(rng() % 64), static_cast<std::int32_t>(rng() % 64), 120, 90};
  }
}

TEST(HostileGeometry, CoverageBuildersStaySound) {
  std::mt19937 rng(20261213);
  // Shared by all 400 rounds, so whatever one wild shape leaves behind is carried into the next
  // fill.
  ShapeRasterizer shapes;
  for (int i = 0; i < 400; ++i) {
    Transform t = wild_transform(rng);
    PixelRect clip = wild_clip(rng);
    Shape shape = Rect{};
    switch (rng() % 4) {
      case 0: shape = Rect{{wild(rng), wild(rng)}, {wild(rng), wild(rng)}}; break;
      case 1:
        shape = RoundedRect::make({{wild(rng), wild(rng)}, {wild(rng), wild(rng)}},
                                  {wild(rng), wild(rng), wild(rng), wild(rng)});
        break;
      case 2: shape = Ellipse{{wild(rng), wild(rng)}, {wild(rng), wild(rng)}}; break;
      default: shape = wild_path(rng); break;
    }
    const CoverageBuffer& c = shapes.fill_shape(shape, t, clip);
    ASSERT_FALSE(c.rect().is_oversized()) << i;
    // An empty result is accepted wherever it lies; any other must stay within the clip.
    ASSERT_TRUE(c.rect().is_empty() || clip.contains(c.rect())) << i;
    ASSERT_EQ(testing::check_invariants(c), "") << i;
    if (!c.rect().is_empty()) {
      // The four edges are independent draws, so they may be reversed, infinite or NaN.
      ClipMask m = ClipMask::from_coverage(c, ClipMask::from_edges(wild(rng), wild(rng), wild(rng), wild(rng)));
      ClipMask both = ClipMask::intersect(m, ClipMask::from_edges(10.5, 3.25, 70.75, 60));
      // The horizontal shift spans the whole int32 range, so adding it to a mask's edges can pass
      // the int32 limits, and the unbounded clip does nothing to hold it back.
      ClipMask moved = ClipMask::translate_into(both, static_cast<std::int32_t>(rng()), -3, PixelRect::unbounded());
      (void)moved.coverage_at(0, 0);
    }
  }
}

// mask_from_path gets no clip, so MAX_MASK_PIXELS is the bound checked here on what a huge path or
// transform can make it allocate.
TEST(HostileGeometry, GlyphMasksStayBounded) {
  std::mt19937 rng(77);
  for (int i = 0; i < 100; ++i) {
    PathMask m = raster::mask_from_path(wild_path(rng), wild_transform(rng));
    // Multiplied as double, because in 32 bits a mask of 65536 x 65536 would wrap to 0 and pass.
    ASSERT_LE(double(m.mask.width()) * m.mask.height(), MAX_MASK_PIXELS) << i;
    // One coverage entry per pixel with no row padding; widening to size_t comes before the
    // multiplication for the same reason.
    ASSERT_EQ(m.mask.coverage().size(), std::size_t{m.mask.width()} * m.mask.height());
  }
}

}  // namespace
}  // namespace tovu_gfx::raster
