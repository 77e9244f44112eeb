/*
 * Draws coverage into small pixel buffers and compares the stored 32-bit values. A fill takes
 * coverage bytes, cuts them by a clip, shades them with a paint and blends the result into the
 * target. Expected values come from hand arithmetic, from blending the same shaded row pixel by
 * pixel, or from a second route that must give identical pixels. Random cases use fixed seeds, so
 * a failing trial number can be run again.
 */
#include "tovu_gfx/raster/composite.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tovu_gfx/raster/shadow_coverage.h"

namespace tovu_gfx::raster {
namespace {

// Owns the pixels that map writes into. The vector is declared before map because members are
// initialised in that order, and it must not be resized while map is in use.
struct Target {
  std::vector<std::uint32_t> pixels;
  PixmapMut map;
  Target(std::uint32_t w, std::uint32_t h, std::uint32_t fill)
      : pixels(std::size_t{w} * h, fill), map(PixmapMut::make(w, h, pixels)) {}
  std::uint32_t at(std::uint32_t x, std::uint32_t y) const { return pixels[y * map.width + x]; }
};

// Builds a clip with the same coverage everywhere; the mask needs one byte for each pixel of its
// bounds.
ClipMask mask_clip(const PixelRect& bounds, std::uint8_t value) {
  clip::Mask m;
  m.bytes.assign(static_cast<std::size_t>(bounds.width() * bounds.height()), value);
  return ClipMask{m, bounds};
}

TEST(Compositor, FillBlendsEachSpanThroughTheClip) {
  CoverageBuffer cov;
  cov.reset({2, 1, 6, 3});
  auto rows = cov.rows_mut();
  // Two rows of four bytes for columns 2 to 5: row 1 is partly covered, row 2 completely.
  const std::uint8_t bytes[] = {0, 255, 128, 0, 255, 255, 255, 255};
  std::copy(std::begin(bytes), std::end(bytes), rows.begin());
  Compositor comp;
  auto red = PaintShader::make(Paint::solid({1, 0, 0, 1}), Transform::IDENTITY, {});
  Target t(8, 4, 0xFF000000);
  comp.fill(t.map, cov, ClipMask::rect({0, 0, 8, 4}), red, BlendMode::SrcOver);
  EXPECT_EQ(t.at(2, 1), 0xFF000000u);
  EXPECT_EQ(t.at(3, 1), 0xFFFF0000u);
  // Coverage 128 over opaque black leaves red at 128, or 0x80, and alpha at 255. Column 6, checked
  // below, is just past the exclusive right edge.
  EXPECT_EQ(t.at(4, 1), 0xFF800000u);
  EXPECT_EQ(t.at(5, 2), 0xFFFF0000u);
  EXPECT_EQ(t.at(6, 2), 0xFF000000u);
  // Under a half-covering mask the same fill lands at half strength.
  Target u(8, 4, 0);
  comp.fill(u.map, cov, mask_clip({0, 0, 8, 4}, 128), red, BlendMode::SrcOver);
  EXPECT_EQ(u.at(3, 1), 0x80800000u);
  // Coverage and mask multiply before blending: 128 × 128 / 255 gives 64, or 0x40. Alpha and red
  // are equal because the colour is premultiplied.
  EXPECT_EQ(u.at(4, 1), 0x40400000u);
}

TEST(Compositor, ShadedSpansMatchDirectBlending) {
  Gradient g;
  g.stops = Gradient::make_stops({{{1, 0, 0, 0.5f}, 0}, {{0, 0, 1, 1}, 1}});
  g.kind = LinearGradient{{0, 0}, {32, 32}};
  auto shader = PaintShader::make(Paint::gradient(g), Transform::IDENTITY, {});
  auto reference = shader;
  std::mt19937 rng(5);
  std::vector<std::uint8_t> cov(24);
  for (auto& c : cov) c = static_cast<std::uint8_t>(rng() % 2 ? 255 : rng());
  Target t(32, 8, 0xFF204060);
  Compositor comp;
  for (BlendMode mode : {BlendMode::SrcOver, BlendMode::Multiply, BlendMode::Plus}) {
    // The span names its row first and its starting column second, whereas shade_row below takes x
    // before y. Each mode blends onto the result of the one before, so the reference loop must
    // keep the same order.
    comp.fill_span(t.map, {cov, 3, 5}, ClipMask::rect({0, 0, 32, 8}), shader, mode);
  }
  // The same three blends of the shaded row, pixel by pixel.
  std::vector<std::uint32_t> src(24), expect(24, 0xFF204060);
  reference.shade_row(5, 3, src);
  for (BlendMode mode : {BlendMode::SrcOver, BlendMode::Multiply, BlendMode::Plus}) {
    for (std::size_t i = 0; i < 24; ++i) expect[i] = blend_pixel(expect[i], src[i], cov[i], mode);
  }
  for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(t.at(5 + i, 3), expect[i]) << i;
}

TEST(Compositor, ClearAndReplace) {
  Compositor comp;
  Target t(6, 4, 0xFF112233);
  comp.clear(t.map, ClipMask::rect({10, 10, 20, 20}), 0);  // entirely outside: nothing
  for (std::uint32_t p : t.pixels) EXPECT_EQ(p, 0xFF112233u);
  comp.clear(t.map, ClipMask::rect({-3, 1, 2, 2}), 0x80808080);
  // The clip begins at column -3 and is cut to the pixmap, which leaves columns 0 and 1. The value
  // is stored as given, without blending.
  EXPECT_EQ(t.at(0, 1), 0x80808080u);
  EXPECT_EQ(t.at(1, 1), 0x80808080u);
  EXPECT_EQ(t.at(2, 1), 0xFF112233u);
  EXPECT_EQ(t.at(0, 0), 0xFF112233u);
  // A soft edge half over column 4 replaces half of it.
  comp.clear(t.map, ClipMask::from_edges(3, 3, 4.5, 4), 0);
  EXPECT_EQ(t.at(3, 3), 0u);
  // Worked through: 255 becomes 127 (0x7F), 0x11 becomes 8, 0x22 becomes 17 (0x11) and 0x33
  // becomes 25 (0x19).
  EXPECT_EQ(t.at(4, 3), 0x7F081119u);  // coverage 128 keeps div255(c × 127) of each byte
  const std::uint32_t src[3] = {1, 2, 3};
  const std::uint8_t cov[3] = {255, 255, 255};
  // Three coverage bytes start at column 1, but the source holds one pixel and the clip ends at
  // column 2. Either limit stops the write after one pixel.
  comp.replace_span(t.map, {cov, 0, 1}, ClipMask::rect({0, 0, 2, 4}), std::span(src, 1));
  EXPECT_EQ(t.at(1, 0), 1u);
  EXPECT_EQ(t.at(2, 0), 0xFF112233u);
}

// A moved fill (how cached shadows are drawn) lands exactly as the copied, clip-cut coverage
// does, with the block partly or wholly outside the clip and under every clip kind.
TEST(Compositor, MovedFillEqualsFillOfTheMovedCopy) {
  std::mt19937 rng(23);
  Compositor comp;
  for (int trial = 0; trial < 300; ++trial) {
    CoverageBuffer cov;
    const std::int32_t x0 = std::int32_t(rng() % 20) - 5, y0 = std::int32_t(rng() % 20) - 5;
    cov.reset({x0, y0, x0 + 1 + std::int32_t(rng() % 30), y0 + 1 + std::int32_t(rng() % 12)});
    for (std::uint8_t& b : cov.rows_mut()) {
      const unsigned kind = rng() % 3;
      // A third of the bytes are zero and a third full, so empty, solid and partial stretches all
      // turn up beside each other.
      b = kind == 0 ? 0 : kind == 1 ? 255 : std::uint8_t(rng());
    }
    const std::int32_t dx = std::int32_t(rng() % 40) - 15, dy = std::int32_t(rng() % 20) - 8;
    // The left edge is at most 9 and the right at least 20, with rows likewise apart, so the clip
    // is never empty and always fits the 40 × 16 targets.
    const PixelRect bounds{std::int32_t(rng() % 10), std::int32_t(rng() % 6),
                           20 + std::int32_t(rng() % 20), 8 + std::int32_t(rng() % 8)};
    const ClipMask clip = trial % 3 == 0   ? mask_clip(bounds, std::uint8_t(rng()))
                          : trial % 3 == 1 ? ClipMask::from_edges(bounds.x0 + 0.3, bounds.y0,
                                                                  bounds.x1 - 0.6, bounds.y1)
                                           : ClipMask::rect(bounds);
    auto paint = PaintShader::make(Paint::solid({0.2f, 0.6f, 0.9f, 0.7f}), Transform::IDENTITY, {});
    Target moved(40, 16, 0xFF102030), copied(40, 16, 0xFF102030);
    comp.fill_moved(moved.map, cov, dx, dy, clip, paint, BlendMode::SrcOver);
    CoverageBuffer copy;
    // The copy is cut to the clip's bounds, while the moved fill has to apply the offset and the
    // cut itself.
    copy_translated(cov, dx, dy, clip.bounds, copy);
    comp.fill(copied.map, copy, clip, paint, BlendMode::SrcOver);
    // Equality is exact: both routes must round in the same way.
    ASSERT_EQ(moved.pixels, copied.pixels) << trial;
  }
}

TEST(PixmapMutDeath, WrongPixelCountStops) {
  std::vector<std::uint32_t> px(5);
  // The check runs in a child process that must die with a matching message. The text is a regular
  // expression, which is why the asterisk is escaped.
  EXPECT_DEATH(PixmapMut::make(2, 3, px),
               "PixmapMut::new needs width \\* height = 6 pixels, got 5");
}

}  // namespace
}  // namespace tovu_gfx::raster
