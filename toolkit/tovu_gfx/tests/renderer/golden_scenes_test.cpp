// Small scenes rendered whole and compared with stored PNGs. A mismatch writes the new image
// and a difference image into golden-failures beside the test executable; after review the
// new image replaces the one in tests/data/golden.
#include <gtest/gtest.h>

#include <cmath>

#include "build_paths.h"
#include "../golden.h"
#include "tovu_gfx/damage/damage_region.h"
#include "tovu_gfx/path/path_builder.h"
#include "tovu_gfx/renderer/cpu_renderer.h"

namespace tovu_gfx::renderer {
namespace {

using namespace raster;

// Takes two corners, not a corner and a size: rect(64, 12, 116, 52) is 52 wide and 40 high.
Rect rect(float x0, float y0, float x1, float y1) {
  return {{x0, y0}, {x1, y1}};
}
// Channels are cast to eight bits without clamping, so they must lie in 0 to 255; 256 would wrap
// to 0.
Color rgb(int r, int g, int b, float a = 1) {
  return Color::from_rgba8(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)).with_alpha(a);
}
cmd::Fill fill(Shape s, Color c) {
  return {Paint::solid(c), std::move(s)};
}

// The renderer draws straight into image.pixels. The damage covers the whole w × h area, so the
// entire scene is drawn in one call rather than a part of it.
testing::Image render(const DisplayList& list, std::uint32_t w, std::uint32_t h) {
  // Widening w before the multiplication keeps the pixel count from wrapping in 32 bits.
  testing::Image image{w, h, std::vector<std::uint32_t>(std::size_t{w} * h)};
  CpuRenderer renderer;
  renderer.render_damage(list, PixmapMut::make(w, h, image.pixels),
                         damage::DamageRegion::whole({0, 0, std::int32_t(w), std::int32_t(h)}));
  return image;
}

// An empty string from check_golden counts as a match. With any other result EXPECT_EQ prints the
// text with the scene's name, and the test goes on.
void expect_golden(const std::string& name, const DisplayList& list, std::uint32_t w,
                   std::uint32_t h) {
  EXPECT_EQ(testing::check_golden(std::filesystem::path(ORVIK_TEST_DATA) / "golden", name,
                                  render(list, w, h)),
            "")
      << name;
}

TEST(GoldenScenes, RoundedCardsWithBordersAndShadows) {
  StrokeStyle hairline;
  hairline.width = 1;
  StrokeStyle thick;
  thick.width = 3;
  StrokeStyle dashed;
  dashed.width = 1.5f;
  dashed.dash = Dash{std::make_shared<const std::vector<float>>(std::vector<float>{4, 3}), 0};
  // The half-pixel edges suit the 1-wide border: a stroke centred on x = 8.5 covers 8 to 9, one
  // whole pixel column, instead of half of two columns.
  const RoundedRect card = RoundedRect::make(rect(8.5f, 8.5f, 52.5f, 56.5f), 8);
  const RoundedRect second = RoundedRect::make(rect(64, 12, 116, 52), {0, 10, 0, 10});
  // Commands paint in list order. The first two shadows come before the fill of their own card,
  // which then covers them inside its edge; the one flagged true comes after the fill so that it
  // shows on top. Borders are last, over fill and shadow.
  DisplayList list{{cmd::Clear{rgb(236, 238, 242)},
                    cmd::Shadow{card, {{0, 2}, 8, 0, rgb(0, 0, 0, 0.35f), false}},
                    fill(card, rgb(255, 255, 255)),
                    cmd::Stroke{Paint::solid(rgb(200, 204, 212)), card, hairline},
                    fill(rect(16, 16, 44, 24), rgb(60, 64, 72)),
                    cmd::Shadow{second, {{2, 3}, 5, 1, rgb(20, 40, 120, 0.4f), false}},
                    fill(second, rgb(250, 250, 255)),
                    cmd::Shadow{second, {{0, 1}, 3, 0, rgb(0, 0, 0, 0.3f), true}},
                    cmd::Stroke{Paint::solid(rgb(70, 110, 230)), second, thick},
                    cmd::Stroke{Paint::solid(rgb(220, 80, 60)),
                                RoundedRect::make(rect(74, 22, 106, 42), 6), dashed}},
                   1};
  expect_golden("rounded_cards", list, 124, 64);
}

TEST(GoldenScenes, GradientButton) {
  Gradient vertical =
      Gradient::angled(std::vector<Color>{rgb(92, 140, 255), rgb(40, 78, 200)}, 180);
  vertical.relative = true;
  // Centre and radius are fractions of the filled box, not pixels: on the button from (12, 14) to
  // (84, 42) the centre (0.5, 0) falls at (48, 14), the middle of the top edge. Both stops are
  // white, so only the alpha fades.
  Gradient glow{Gradient::make_stops({{rgb(255, 255, 255, 0.6f), 0}, {rgb(255, 255, 255, 0), 1}}),
                RadialGradient{{0.5f, 0}, 0.8f}, true, SpreadMode::Pad};
  DisplayList list{
      {cmd::Clear{rgb(30, 32, 36)},
       cmd::Shadow{RoundedRect::make(rect(12, 14, 84, 42), 8),
                   {{0, 3}, 6, 0, rgb(0, 0, 0, 0.6f), false}},
       cmd::Fill{Paint::gradient(vertical), RoundedRect::make(rect(12, 14, 84, 42), 8)},
       cmd::Fill{Paint::gradient(glow), RoundedRect::make(rect(12, 14, 84, 42), 8)},
       fill(RoundedRect::make(rect(40, 24, 56, 32), 4), rgb(255, 255, 255, 0.9f))},
      1};
  expect_golden("gradient_button", list, 96, 56);
}

TEST(GoldenScenes, ClippedAndRotatedContent) {
  // The star is drawn around the origin, so scaling leaves its centre in place and the translation
  // alone decides where it lands.
  Path star = PathBuilder()
                  .move_to(0, -14)
                  .line_to(4, -4)
                  .line_to(14, -4)
                  .line_to(6, 3)
                  .line_to(9, 13)
                  .line_to(0, 7)
                  .line_to(-9, 13)
                  .line_to(-6, 3)
                  .line_to(-14, -4)
                  .line_to(-4, -4)
                  .close()
                  .build();
  // Pushes and pops nest, so each pop undoes the latest open push. The inner clip is given in the
  // star's own coordinates: x from -10 to 10 becomes 5 to 35 after scaling by 1.5 and moving by
  // 20. It cuts off the side tips at ±14, and the outer clip, starting at x = 8, trims its left
  // edge further.
  DisplayList list{
      {cmd::Clear{rgb(245, 245, 240)}, cmd::PushClip{RoundedRect::make(rect(8, 8, 88, 56), 10)},
       fill(rect(0, 0, 96, 64), rgb(220, 230, 250)),
       cmd::PushTransform{Transform::rotate(0.4f).then(Transform::translate(48, 32))},
       fill(rect(-30, -6, 30, 6), rgb(230, 90, 60)),
       fill(Ellipse{{0, 0}, {12, 8}}, rgb(40, 120, 200, 0.8f)), cmd::PopTransform{},
       cmd::PushTransform{Transform::scale(1.5f).then(Transform::translate(20, 40))},
       cmd::PushClip{Rect{rect(-10, -20, 10, 20)}}, fill(star, rgb(250, 200, 40)), cmd::PopClip{},
       cmd::PopTransform{}, cmd::PopClip{}},
      1};
  expect_golden("clipped_rotated", list, 96, 64);
}

TEST(GoldenScenes, LayerAtHalfOpacity) {
  // The ellipses span x 14 to 50 and 34 to 70. Opacity applies to the finished layer, so where
  // they overlap the blue one hides the red one before both fade. The dark square ends at x = 48,
  // which puts the layer over two backdrops. The multiplied rectangle starts at x = 60 and so
  // meets the blue ellipse as well as plain white.
  DisplayList list{{cmd::Clear{rgb(255, 255, 255)}, fill(rect(0, 0, 48, 48), rgb(20, 20, 20)),
                    cmd::PushLayer{std::nullopt, 0.5f, BlendMode::SrcOver},
                    fill(Ellipse{{32, 24}, {18, 18}}, rgb(220, 40, 40)),
                    fill(Ellipse{{52, 24}, {18, 18}}, rgb(40, 90, 220)), cmd::PopLayer{},
                    cmd::PushLayer{std::nullopt, 1, BlendMode::Multiply},
                    fill(rect(60, 30, 90, 44), rgb(255, 200, 0)), cmd::PopLayer{}},
                   1};
  expect_golden("layer_half_opacity", list, 96, 48);
}

TEST(GoldenScenes, GlyphRunFromATestMask) {
  // A hand-drawn 5 × 7 "a" and "b", placed at fractional positions under a scale of 2.
  std::vector<std::uint8_t> a = {0,   90,  200, 120, 0,   0,   0,  0,   40,  230, 0,  120,
                                 210, 180, 255, 90,  230, 0,   40, 255, 120, 220, 60, 150,
                                 255, 0,   160, 200, 120, 255, 0,  0,   0,   0,   0};
  std::vector<std::uint8_t> b = {255, 0,   0,  0,   0,  255, 0,   0,   0,   0,   255, 120,
                                 220, 140, 0,  255, 60, 0,   90,  200, 255, 0,   0,   40,
                                 255, 255, 60, 0,   90, 200, 255, 140, 220, 150, 0};
  // Each vector must hold 5 × 7 = 35 coverage bytes, one row of five after another.
  Mask ma = Mask::make(5, 7, a), mb = Mask::make(5, 7, b);
  // Doubled by the scale, x = 2.2 and x = 9.1 become 4.4 and 18.2, so the same mask meets the
  // pixel grid at two different phases.
  GlyphRun run{{{ma, 2.2f, 3.4f}, {mb, 5.6f, 3.4f}, {ma, 9.1f, 3.4f}},
               Paint::solid(rgb(20, 20, 30))};
  Gradient ramp = Gradient::angled(std::vector<Color>{rgb(200, 30, 30), rgb(30, 30, 200)}, 90);
  ramp.relative = true;
  // These whole-number positions stay whole when doubled, so this run exercises the gradient paint
  // without subpixel shifts.
  GlyphRun colored{{{mb, 2, 9}, {ma, 5, 9}, {mb, 8, 9}, {ma, 11, 9}}, Paint::gradient(ramp)};
  // The size handed to expect_golden counts pixels and does not follow the list's scale: 32 × 32
  // pixels show 16 × 16 units here.
  DisplayList list{{cmd::Clear{rgb(250, 250, 250)}, cmd::Glyphs{run}, cmd::Glyphs{colored}}, 2};
  expect_golden("glyph_run", list, 32, 32);
}

}  // namespace
}  // namespace tovu_gfx::renderer
