/*
 * Checks the border that AnalyticBorder::make derives from a shape, a stroke style and a
 * transform: an outer and an inner rounded rectangle plus overlap rectangles at the corners, or
 * nothing when the stroke can't be expressed that way. bands() cuts the ring within a clip into
 * pixel rectangles, and ShapeRasterizer turns each into coverage. The tests work out single pixels
 * by hand, list what is refused, and compare drawing by bands with drawing the whole at once.
 */
#include "tovu_gfx/raster/analytic_border.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tovu_gfx/raster/shape_rasterizer.h"

namespace tovu_gfx::raster {
namespace {

StrokeStyle stroke(float width) {
  StrokeStyle s;
  s.width = width;
  return s;
}

// The ring of a border within `clip`, drawn band by band as the renderer does, as one image
// over `area`; also checks that no pixel is drawn by two bands.
std::vector<int> draw_bands(const AnalyticBorder& b, const PixelRect& clip, const PixelRect& area) {
  ShapeRasterizer sr;
  // -1 marks a pixel no band has written. Coverage 0 couldn't serve, as a band may write it;
  // callers turn the mark into 0 with std::max.
  std::vector<int> out(static_cast<std::size_t>(area.width() * area.height()), -1);
  for (const auto& band : b.bands(clip)) {
    if (!band) continue;
    const CoverageBuffer& c = sr.fill_rounded_rect_ring(b.outer, b.inner, b.overlaps, *band);
    for (std::int32_t y = band->y0; y < band->y1; ++y) {
      for (std::int32_t x = band->x0; x < band->x1; ++x) {
        // The index is relative to `area` and unchecked, so `area` must hold every band that
        // `clip` lets through.
        int& slot = out[static_cast<std::size_t>((y - area.y0) * area.width() + (x - area.x0))];
        EXPECT_EQ(slot, -1) << "bands overlap at " << x << "," << y;
        slot = c.at(x, y);
      }
    }
  }
  return out;
}

TEST(AnalyticBorder, OnePixelBorderOfHalfPixelRectangle) {
  // Half the width either side of an edge at 10.5 covers 10 to 11, and at 20.5 covers 20 to 21.
  // The ring thus falls on whole pixels, and each is either full or empty.
  auto b = AnalyticBorder::make(Shape(Rect{{10.5f, 10.5f}, {20.5f, 20.5f}}), stroke(1),
                                Transform::IDENTITY);
  ASSERT_TRUE(b);
  PixelRect area{8, 8, 23, 23};
  auto img = draw_bands(*b, PixelRect::unbounded(), area);
  for (int y = 8; y < 23; ++y) {
    for (int x = 8; x < 23; ++x) {
      bool on_ring = (x == 10 || x == 20) && y >= 10 && y <= 20;
      on_ring = on_ring || ((y == 10 || y == 20) && x >= 10 && x <= 20);
      int v = img[static_cast<std::size_t>((y - 8) * 15 + (x - 8))];
      EXPECT_EQ(std::max(v, 0), on_ring ? 255 : 0) << x << "," << y;
    }
  }
}

TEST(AnalyticBorder, HalfPixelBorderCornerAddsTheOverlapSquare) {
  // The outer edge lies at 10.25 and the inner at 10.75. Outer minus inner alone would give the
  // corner pixel 0.5; the overlap rectangle adds a further 0.0625.
  auto b = AnalyticBorder::make(Shape(Rect{{10.5f, 10.5f}, {20.5f, 20.5f}}), stroke(0.5f),
                                Transform::IDENTITY);
  ASSERT_TRUE(b);
  ShapeRasterizer sr;
  const auto& c = sr.fill_rounded_rect_ring(b->outer, b->inner, b->overlaps, {0, 0, 30, 30});
  // 0.5625 outer − 0.0625 inner + 0.0625 overlap = 0.5625 → 143.4375.
  EXPECT_EQ(c.at(10, 10), 143);
  // Away from the corners the stroke covers 0.75 − 0.25 = 0.5 of the pixel, 127.5, which rounds
  // up.
  EXPECT_EQ(c.at(15, 10), 128);
}

TEST(AnalyticBorder, RoundedCornersAddNoOverlap) {
  // Scaled by 2, the rectangle is 80 by 60, the stroke 4 wide and the radius 12. Half the stroke
  // moves each edge by 2, so the radii become 14 outside and 10 inside.
  auto b = AnalyticBorder::make(Shape(RoundedRect::make(Rect{{0, 0}, {40, 30}}, 6)), stroke(2),
                                Transform::scale(2));
  ASSERT_TRUE(b);
  for (const Rect& o : b->overlaps) EXPECT_EQ(o, Rect{});
  EXPECT_EQ(b->outer.rect, (Rect{{-2, -2}, {82, 62}}));
  EXPECT_EQ(b->outer.radii[0], 14);
  EXPECT_EQ(b->inner.radii[0], 10);
}

TEST(AnalyticBorder, Refusals) {
  Shape rect(Rect{{0, 0}, {10, 10}});
  Shape rounded(RoundedRect::make(Rect{{0, 0}, {10, 10}}, 2));
  StrokeStyle dash = stroke(1);
  dash.dash = Dash{std::make_shared<const std::vector<float>>(std::vector<float>{1, 1}), 0};
  StrokeStyle round_join = stroke(1);
  round_join.join = LineJoin::Round;
  StrokeStyle low_limit = stroke(1);
  // A right angle has a miter ratio of √2, about 1.4142, so this limit is just too low for a
  // square corner to keep its point.
  low_limit.miter_limit = 1.41f;
  struct Case {
    Shape shape;
    StrokeStyle style;
    Transform t;
  } refused[] = {
      {rect, dash, Transform::IDENTITY},
      {rect, stroke(0), Transform::IDENTITY},
      {rect, stroke(NAN), Transform::IDENTITY},
      {Shape(Ellipse{{5, 5}, {3, 3}}), stroke(1), Transform::IDENTITY},
      {Shape(Path::rect(Rect{{0, 0}, {10, 10}})), stroke(1), Transform::IDENTITY},
      {rect, stroke(1), Transform::rotate(0.3f)},
      {rounded, stroke(1), Transform::scale(2, 3)},
      {rounded, stroke(1), Transform::scale(-2)},
      {rect, round_join, Transform::IDENTITY},
      {rect, low_limit, Transform::IDENTITY},
      {Shape(Rect{{0, 0}, {0, 10}}), stroke(1), Transform::IDENTITY},
  };
  // The kind of shape matters, not just its outline: a path that traces the same rectangle is
  // refused. Rounded corners refuse uneven and negative scales, and a rotation is refused even for
  // a plain rectangle.
  for (const auto& c : refused) EXPECT_FALSE(AnalyticBorder::make(c.shape, c.style, c.t));
  // Square corners under a non-uniform scale, and round joins on rounded corners, qualify.
  EXPECT_TRUE(AnalyticBorder::make(rect, stroke(1), Transform::scale(2, 3)));
  // The round join that square corners refuse is accepted here, since a rounded outline has no
  // corner to join.
  EXPECT_TRUE(AnalyticBorder::make(rounded, round_join, Transform::IDENTITY));
}

TEST(AnalyticBorder, StrokeWiderThanShapeIsTheWholeOuterShape) {
  // Half of 6 moves the edges by 3, which gives an outer shape of 7 to 17 by 7 to 33. The inner
  // one would run from 13 to 11 across, so there is no hole and one band holds everything.
  auto b = AnalyticBorder::make(Shape(RoundedRect::make(Rect{{10, 10}, {14, 30}}, 1.5f)), stroke(6),
                                Transform::IDENTITY);
  ASSERT_TRUE(b);
  auto bands = b->bands(PixelRect::unbounded());
  EXPECT_EQ(bands[0], (PixelRect{7, 7, 17, 33}));
  for (int i = 1; i < 8; ++i) EXPECT_FALSE(bands[i]);
  // Two rasterizers, because the coverage of both fills is read after the second one has run.
  ShapeRasterizer ring, solid;
  const auto& a = ring.fill_rounded_rect_ring(b->outer, b->inner, b->overlaps, *bands[0]);
  const auto& s = solid.fill_shape(Shape(b->outer), Transform::IDENTITY, *bands[0]);
  for (int y = 7; y < 33; ++y) {
    for (int x = 7; x < 17; ++x) EXPECT_EQ(a.at(x, y), s.at(x, y)) << x << "," << y;
  }
}

TEST(AnalyticBorder, BandsCoverTheRingWithinAnyClip) {
  // Uneven radii and fractional edges give four different corners. The stroke reaches from 2.6 to
  // 61.9 across and 3.9 to 48.8 down, so `area` holds all of it.
  auto b = AnalyticBorder::make(
      Shape(RoundedRect::make(Rect{{4.3f, 5.6f}, {60.2f, 47.1f}}, {7, 0, 3.5f, 12})), stroke(3.4f),
      Transform::IDENTITY);
  ASSERT_TRUE(b);
  PixelRect area{0, 0, 64, 52};
  ShapeRasterizer sr;
  const auto& whole = sr.fill_rounded_rect_ring(b->outer, b->inner, b->overlaps, area);
  // The single-call result is copied out as the reference before the bands are drawn.
  std::vector<int> expect;
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 64; ++x) expect.push_back(whole.at(x, y));
  }
  const PixelRect clips[] = {area, {20, 0, 40, 30}, {0, 20, 64, 30}, {30, 40, 64, 52}};
  for (const PixelRect& clip : clips) {
    auto img = draw_bands(*b, clip, area);
    for (int y = 0; y < 52; ++y) {
      for (int x = 0; x < 64; ++x) {
        std::size_t i = static_cast<std::size_t>(y * 64 + x);
        bool inside = x >= clip.x0 && x < clip.x1 && y >= clip.y0 && y < clip.y1;
        // Pixels left out of every band carry no coverage.
        EXPECT_EQ(std::max(img[i], 0), inside ? expect[i] : 0) << x << "," << y;
      }
    }
  }
  // A clip inside the hole gives no band at all.
  for (const auto& band : b->bands({25, 20, 35, 30})) EXPECT_FALSE(band);
}

}  // namespace
}  // namespace tovu_gfx::raster
