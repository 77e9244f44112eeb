/*
 * Checks the clip type against plain per-pixel arithmetic. Each clip pairs a whole-pixel bounds
 * rectangle with a shape that is a whole rectangle, a rectangle with fractional edges or a block
 * of mask bytes, and the tests pin down which shape each construction yields. They build clips
 * from edges or rasterized paths, combine or move them, then read single pixels back through
 * coverage_at. The product of two coverage bytes, mul_coverage, is proved first because later
 * expectations are computed with it.
 */
#include "tovu_gfx/raster/clip_mask.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "tovu_gfx/path/path_builder.h"
#include "tovu_gfx/raster/coverage_byte.h"
#include "tovu_gfx/raster/rasterizer.h"

namespace tovu_gfx::raster {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads row by row, left to right, with x1 and y1 exclusive, so an expected list is laid out like
// the area itself.
Bytes coverage_over(const ClipMask& c, const PixelRect& area) {
  Bytes out;
  for (std::int32_t y = area.y0; y < area.y1; ++y) {
    for (std::int32_t x = area.x0; x < area.x1; ++x) out.push_back(c.coverage_at(x, y));
  }
  return out;
}

TEST(ClipMask, RowProductsMatchTheScalarFormula) {
  std::mt19937 rng(1);
  // The lengths fall just below, on and just above 16, and include zero, so both whole blocks and
  // leftover tails of a row are exercised.
  for (std::size_t n : {0u, 3u, 4u, 15u, 16u, 17u, 37u, 64u, 100u}) {
    Bytes a(n), b(n);
    for (auto& v : a) v = static_cast<std::uint8_t>(rng());
    for (auto& v : b) v = static_cast<std::uint8_t>(rng());
    Bytes expected(n);
    for (std::size_t i = 0; i < n; ++i) expected[i] = mul_coverage(a[i], b[i]);
    // The product overwrites a, so the expected bytes have to be computed before this call.
    multiply_row(a.data(), b.data(), n);
    EXPECT_EQ(a, expected) << n;
  }
  // The scalar product is the exact rounded a·b/255 for every pair of bytes.
  for (unsigned x = 0; x < 256; ++x) {
    for (unsigned y = 0; y < 256; ++y) {
      // Adding 255 before dividing by 510 rounds to nearest in integers: 128 × 191 = 24448 gives
      // (48896 + 255) / 510 = 96, and 24448 / 255 is 95.87. Ties cannot occur because 255 is odd.
      ASSERT_EQ(mul_coverage(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)),
                static_cast<std::uint8_t>((x * y * 2 + 255) / 510));
    }
  }
}

TEST(ClipMask, SoftRectangles) {
  ClipMask whole = ClipMask::from_edges(2, 3, 6, 8);
  // Edges that all fall on whole pixels give the plain rectangle shape, not a soft one with
  // nothing fractional in it.
  EXPECT_TRUE(std::holds_alternative<clip::Rect>(whole.shape));
  EXPECT_EQ(whole.bounds, (PixelRect{2, 3, 6, 8}));
  ClipMask soft = ClipMask::from_edges(10.5, 0, 13.25, 2.5);
  ASSERT_TRUE(std::holds_alternative<clip::SoftRect>(soft.shape));
  EXPECT_EQ(soft.bounds, (PixelRect{10, 0, 14, 3}));
  // Column 10 is half covered (128) and column 13 a quarter (64). Row 2 is half covered as well,
  // so its corners multiply both fractions: 128 × 128 / 255 gives 64 and 64 × 128 / 255 gives 32.
  EXPECT_EQ(coverage_over(soft, {10, 0, 14, 3}), (Bytes{128, 255, 255, 64, 128, 255, 255, 64, 64, 128, 128, 32}));
  // A row with full vertical coverage changes only its two boundary columns.
  Bytes row(4, 200);
  // The arguments are y, then the x of the row's first byte. 200 × 128 / 255 rounds to 100 and 200
  // × 64 / 255 to 50.
  soft.apply_row(1, 10, row);
  EXPECT_EQ(row, (Bytes{100, 200, 200, 50}));
  // After the shape come y, the first x and the pixel count. Columns 10 to 13 take in both soft
  // edges, columns 11 and 12 neither, and row 2 is only half covered whatever the columns.
  EXPECT_FALSE(ClipMask::soft_rect_is_full(10, 14, std::get<clip::SoftRect>(soft.shape), 1, 10, 4));
  EXPECT_TRUE(ClipMask::soft_rect_is_full(10, 14, std::get<clip::SoftRect>(soft.shape), 1, 11, 2));
  EXPECT_FALSE(ClipMask::soft_rect_is_full(10, 14, std::get<clip::SoftRect>(soft.shape), 2, 11, 2));
  // Zero width and a NaN edge both end as an empty clip, so callers need only the one emptiness
  // test.
  EXPECT_TRUE(ClipMask::from_edges(5, 5, 5, 9).is_empty());
  EXPECT_TRUE(ClipMask::from_edges(std::numeric_limits<double>::quiet_NaN(), 0, 4, 4).is_empty());
}

TEST(ClipMask, Intersections) {
  // Disjoint bounds: the empty Rect clip.
  ClipMask e = ClipMask::intersect(ClipMask::rect({0, 0, 4, 4}), ClipMask::from_edges(5.5, 0, 9, 4));
  EXPECT_TRUE(std::holds_alternative<clip::Rect>(e.shape));
  EXPECT_EQ(e.bounds, PixelRect{});

  // Nested soft rectangles merge.
  ClipMask outer = ClipMask::from_edges(0.5, 0.5, 20.5, 20.5);
  ClipMask inner = ClipMask::from_edges(3.25, 2.75, 10.5, 9.5);
  ClipMask nested = ClipMask::intersect(outer, inner);
  ASSERT_TRUE(std::holds_alternative<clip::SoftRect>(nested.shape));
  // The inner edges lie in columns and rows that the outer clip covers completely, so multiplying
  // by the outer coverage changes nothing and the inner rectangle is the exact answer.
  EXPECT_EQ(std::get<clip::SoftRect>(nested.shape), (clip::SoftRect{3.25, 2.75, 10.5, 9.5}));

  // Fractional edges on the same column cannot merge: 0.5 · 0.75 is not 0.5.
  ClipMask a = ClipMask::from_edges(10.5, 0, 20, 4);
  ClipMask b = ClipMask::from_edges(10.25, 0, 20, 4);
  ClipMask m = ClipMask::intersect(a, b);
  ASSERT_TRUE(std::holds_alternative<clip::Mask>(m.shape));
  // Half a column is 128 and three quarters is 191, whose product is 96. No rectangle with either
  // original edge gives that value in column 10, so the result has to hold bytes.
  EXPECT_EQ(m.coverage_at(10, 1), mul_coverage(128, 191));
  EXPECT_EQ(m.coverage_at(15, 1), 255);

  // Every pairing agrees with multiplying the two clips' coverages pixel by pixel.
  Rasterizer r;
  Path tri = PathBuilder().move_to(1, 1).line_to(14.5f, 3).line_to(4, 13.25f).close().build();
  ClipMask screen = ClipMask::rect({0, 0, 16, 16});
  ClipMask masked = ClipMask::from_coverage(r.fill_path(tri, Transform::IDENTITY, {0, 0, 16, 16}), screen);
  // One whole rectangle, two soft ones and a mask. The double loop below pairs them in both orders
  // and each with itself.
  const ClipMask clips[] = {ClipMask::rect({2, 1, 12, 15}), ClipMask::from_edges(1.5, 2.25, 13.75, 14.5),
                            ClipMask::from_edges(0.5, 0.5, 9.5, 9.5), masked};
  for (const ClipMask& p : clips) {
    for (const ClipMask& q : clips) {
      ClipMask both = ClipMask::intersect(p, q);
      for (std::int32_t y = 0; y < 16; ++y) {
        for (std::int32_t x = 0; x < 16; ++x) {
          int expected = mul_coverage(p.coverage_at(x, y), q.coverage_at(x, y));
          // A soft corner is itself a product, so combining clips may round in a different order
          // from multiplying finished bytes; one step of difference is accepted. The message shows
          // the two shape indices.
          ASSERT_NEAR(both.coverage_at(x, y), expected, 1) << p.shape.index() << q.shape.index() << " " << x << "," << y;
        }
      }
    }
  }
}

TEST(ClipMask, FromCoverageInsideAnEnclosingClip) {
  Rasterizer r;
  Path square = PathBuilder().add_rect({{0.5f, 0.5f}, {6, 4}}).build();
  const CoverageBuffer& c = r.fill_path(square, Transform::IDENTITY, {0, 0, 10, 10});
  ClipMask inside = ClipMask::from_coverage(c, ClipMask::rect({0, 0, 10, 10}));
  // The bounds hug the pixels the path touches, not the 10 × 10 area it was rasterized in. Pixel
  // (0, 0) is covered by half in each direction, a quarter in all, hence 64.
  EXPECT_EQ(inside.bounds, (PixelRect{0, 0, 6, 4}));
  EXPECT_EQ(inside.coverage_at(0, 0), 64);
  EXPECT_EQ(inside.coverage_at(3, 2), 255);
  ClipMask cut = ClipMask::from_coverage(c, ClipMask::from_edges(2.5, 1, 10, 3));
  // The left edge 2.5 rounds out to column 2, while the right side stops at the path's own limit
  // of 6. The path is solid in column 2, so the 128 read below comes from the soft clip edge
  // alone.
  EXPECT_EQ(cut.bounds, (PixelRect{2, 1, 6, 3}));
  EXPECT_EQ(coverage_over(cut, {2, 1, 6, 2}), (Bytes{128, 255, 255, 255}));
  EXPECT_TRUE(ClipMask::from_coverage(c, ClipMask::rect({20, 20, 30, 30})).is_empty());
}

TEST(ClipMask, Translation) {
  Rasterizer r;
  Path square = PathBuilder().add_rect({{10.5f, 20.25f}, {15, 24}}).build();
  ClipMask m = ClipMask::from_coverage(r.fill_path(square, Transform::IDENTITY, {0, 0, 50, 50}),
                                       ClipMask::rect({0, 0, 50, 50}));
  // The path spans 10.5 to 15 and 20.25 to 24, so its bounds are (10, 20, 15, 24) and the size is
  // 5 × 4.
  PixelRect size{0, 0, m.bounds.x1 - m.bounds.x0, m.bounds.y1 - m.bounds.y0};
  ClipMask moved = ClipMask::translate_into(m, -m.bounds.x0, -m.bounds.y0, size);
  EXPECT_EQ(moved.bounds, size);
  // A move that keeps the entire block inside the limit leaves the mask bytes as they were; only
  // the bounds differ.
  EXPECT_EQ(std::get<clip::Mask>(moved.shape), std::get<clip::Mask>(m.shape));
  ClipMask part = ClipMask::translate_into(m, 1, 1, {0, 0, 14, 24});
  // Moved by one, the bounds would be (11, 21, 16, 25); the last argument then cuts them to (14,
  // 24). The bytes must be cut along with them, which the two reads below check against the source
  // pixels.
  EXPECT_EQ(part.bounds, (PixelRect{11, 21, 14, 24}));
  EXPECT_EQ(part.coverage_at(11, 21), m.coverage_at(10, 20));
  EXPECT_EQ(part.coverage_at(13, 23), m.coverage_at(12, 22));
  ClipMask soft = ClipMask::translate_into(ClipMask::from_edges(0.5, 0.5, 3, 3), 5, -2, {0, -10, 100, 100});
  // A soft rectangle is moved by shifting its edges, so it keeps its shape and its fractions.
  EXPECT_EQ(std::get<clip::SoftRect>(soft.shape), (clip::SoftRect{5.5, -1.5, 8, 1}));
  // Saturating moves near the i32 limits.
  constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
  ClipMask far = ClipMask::translate_into(m, MAX, 0, PixelRect::unbounded());
  // Both x edges saturate at MAX, which leaves no width. Wrapping around would put the clip at
  // negative columns instead.
  EXPECT_TRUE(far.is_empty());
  ClipMask edge = ClipMask::translate_into(m, MAX - 12, 0, PixelRect::unbounded());
  // The left edge lands on MAX - 2 and the right one, 15 + MAX - 12, saturates. Two of the five
  // columns survive, and they must still read from source column 10 onwards.
  EXPECT_EQ(edge.bounds.x1, MAX);
  EXPECT_EQ(edge.coverage_at(MAX - 2, 21), m.coverage_at(10, 21));
}

TEST(ClipMask, MaskRowsStopAtTheEnd) {
  ClipMask m{clip::Mask{{10, 20, 30, 40}}, {0, 0, 2, 2}};
  Bytes row(4, 255);
  m.apply_row(1, 1, row);  // one mask byte left from the offset
  // Row 1, column 1 is byte 3 of the 2 × 2 mask, the 40. The remaining three row bytes keep their
  // value because the multiplication ends with the mask data.
  EXPECT_EQ(row, (Bytes{40, 255, 255, 255}));
  EXPECT_EQ(ClipShape(clip::Mask{{1, 2}}), ClipShape(clip::Mask{{1, 2}}));
  EXPECT_NE(ClipShape(clip::Mask{{1, 2}}), ClipShape(clip::Mask{{1, 2, 3}}));
  EXPECT_NE(ClipShape(clip::SoftRect{0, 0, 1, 1}), ClipShape(clip::Rect{}));
}

}  // namespace
}  // namespace tovu_gfx::raster
