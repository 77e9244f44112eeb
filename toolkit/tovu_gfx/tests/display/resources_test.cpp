/*
 * Checks the resources that drawing refers to: premultiplied pixels, images and masks with their
 * ids, masks filled from paths, and the geometry of gradients and image patterns. Each test builds
 * its own tiny inputs and compares the result with numbers that can be worked out by hand. Ids
 * carry over from one test to the next, so they are compared relative to each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tovu_gfx/display/gradient.h"
#include "tovu_gfx/display/image.h"
#include "tovu_gfx/display/image_pattern.h"
#include "tovu_gfx/display/mask.h"
#include "tovu_gfx/path/path_builder.h"
#include "tovu_gfx/raster/path_mask.h"

namespace tovu_gfx {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Pixmap, PremultipliesRoundingToNearest) {
  Bytes rgba = {255, 128, 0, 128, 200, 100, 50, 0, 10, 20, 30, 255};
  Pixmap p = Pixmap::from_rgba8(3, 1, rgba);
  // Packed as alpha, red, green, blue: green is 128 * 128 / 255 = 64.25, which rounds to 0x40.
  EXPECT_EQ(p.pixels[0], 0x80804000u);
  EXPECT_EQ(p.pixels[1], 0u);
  EXPECT_EQ(p.pixels[2], 0xff0a141eu);
}

TEST(Resources, IdsAreUniqueAndCountedPerKind) {
  // Other tests may have made images and masks already: ids only need to rise by one each.
  Image a = Image::from_rgba8(1, 1, Bytes{1, 2, 3, 4});
  Image b = Image::from_rgba8(1, 1, Bytes{1, 2, 3, 4});
  Mask m = Mask::make(1, 1, {7});
  Mask n = Mask::make(2, 1, {7, 8});
  EXPECT_EQ(b.id(), a.id() + 1);
  EXPECT_EQ(n.id(), m.id() + 1);
  EXPECT_GE(a.id(), 1u);
  EXPECT_GE(m.id(), 1u);
}

TEST(ResourcesDeathTest, WrongByteCountsStop) {
  EXPECT_DEATH(Image::from_rgba8(2, 2, Bytes(15)), "from_rgba8 needs width \\* height \\* 4 = 16 bytes, got 15");
  EXPECT_DEATH(Mask::make(3, 3, Bytes(8)), "coverage length does not match the mask size");
  // In 32 bits this product would wrap to 1 * 1 * 4 = 4, exactly the length passed, so the size
  // check must not wrap that way.
  EXPECT_DEATH(Pixmap::from_rgba8(0xFFFFFFFF, 0xFFFFFFFF, Bytes(4)), "from_rgba8 needs width");
}

TEST(Mask, FromPathCopiesTheFilledRectangle) {
  Path p = PathBuilder().add_rect({{0.5f, 0}, {2, 1}}).build();
  PathMask pm = raster::mask_from_path(p, Transform::translate(10, 20));
  EXPECT_EQ(pm.origin, (Vec2{10, 20}));
  EXPECT_EQ(pm.mask.width(), 2u);
  EXPECT_EQ(pm.mask.height(), 1u);
  // The shape spans x 10.5 to 12, so the first pixel is half covered: 127.5 rounds up to 128.
  EXPECT_EQ(pm.mask.coverage(), (Bytes{128, 255}));
  // Far from the origin, in negative space: the unbounded clip keeps it.
  PathMask far = raster::mask_from_path(p, Transform::translate(-5e6f, -3e6f));
  // Floats of this size still step by 0.5, so the half-covered left edge survives the translation.
  EXPECT_EQ(far.origin, (Vec2{-5e6f, -3e6f}));
  EXPECT_EQ(far.mask.coverage(), (Bytes{128, 255}));
  // Nothing covered, or a hostile size: no pixels.
  EXPECT_EQ(raster::mask_from_path(Path::from_parts({}, {}), Transform::IDENTITY).mask.width(), 0u);
  PathMask huge = raster::mask_from_path(PathBuilder().add_rect({{0, 0}, {1e6f, 1e6f}}).build(), Transform::IDENTITY);
  EXPECT_EQ(huge.mask.coverage().size(), 0u);
}

TEST(Gradient, AngledRunsThroughTheBoxCorners) {
  Color cs[] = {Color::rgb(1, 0, 0), Color::rgb(0, 1, 0), Color::rgb(0, 0, 1)};
  Gradient up = Gradient::angled(std::span(cs, 2), 0);
  auto line = std::get<LinearGradient>(up.kind);
  EXPECT_NEAR(line.start.x, 0.5f, 1e-6f);
  EXPECT_NEAR(line.start.y, 1.0f, 1e-6f);
  EXPECT_NEAR(line.end.y, 0.0f, 1e-6f);
  EXPECT_TRUE(up.relative);
  EXPECT_EQ(up.spread, SpreadMode::Pad);
  Gradient diag = Gradient::angled(cs, 45);
  line = std::get<LinearGradient>(diag.kind);
  EXPECT_NEAR(line.start.x, 0, 1e-6f);
  EXPECT_NEAR(line.start.y, 1, 1e-6f);
  EXPECT_NEAR(line.end.x, 1, 1e-6f);
  EXPECT_NEAR(line.end.y, 0, 1e-6f);
  ASSERT_EQ(diag.stop_list().size(), 3u);
  EXPECT_EQ(diag.stop_list()[1].offset, 0.5f);
  // Even spacing as index / (count - 1) would be 0 / 0 for a single colour, so its offset is
  // pinned to 0.
  EXPECT_EQ(Gradient::angled(std::span(cs, 1), 0).stop_list()[0].offset, 0.0f);
  EXPECT_TRUE(Gradient::angled({}, 0).stop_list().empty());
}

TEST(ImagePattern, FitRect) {
  Image img = Image::from_rgba8(1, 1, Bytes{0, 0, 0, 255});
  ImagePattern p = ImagePattern::fit_rect(img, {{0, 0}, {64, 64}}, {{10, 20}, {42, 52}});
  EXPECT_EQ(p.transform, (Transform{0.5f, 0, 0, 0.5f, 10, 20}));
  EXPECT_EQ(p.spread, SpreadMode::Pad);
  EXPECT_TRUE(p.smooth);
  ImagePattern q = ImagePattern::fit_rect(img, {{8, 8}, {16, 24}}, {{0, 0}, {16, 16}});
  // Scale is box size over source size, 16 / 8 and 16 / 16; the offset is box min minus scaled
  // source min, 0 - 8 * 2 and 0 - 8 * 1.
  EXPECT_EQ(q.transform, (Transform{2, 0, 0, 1, -16, -8}));
}

}  // namespace
}  // namespace tovu_gfx
