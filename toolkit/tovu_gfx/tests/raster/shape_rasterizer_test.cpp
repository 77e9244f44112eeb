#include "tovu_gfx/raster/shape_rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>

#include "raster_test_util.h"
#include "tovu_gfx/path/path_builder.h"
#include "tovu_gfx/raster/device_space.h"
#include "tovu_gfx/raster/shape_coverage.h"

namespace tovu_gfx::raster {
namespace {

using testing::bytes_in;
using testing::check_invariants;
using Bytes = std::vector<std::uint8_t>;
using Radii = std::array<float, 4>;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr double PI = std::numbers::pi;
const PixelRect CLIP{-100, -100, 400, 400};

// The same region with both rasterisers' bytes, which must agree to within `tolerance`.
void expect_same_coverage(const CoverageBuffer& a, const CoverageBuffer& b, int tolerance,
                          const std::string& name) {
  PixelRect area = a.rect();
  if (a.rect().is_empty()) area = b.rect();
  if (!b.rect().is_empty() && !a.rect().is_empty()) {
    area = {std::min(a.rect().x0, b.rect().x0), std::min(a.rect().y0, b.rect().y0),
            std::max(a.rect().x1, b.rect().x1), std::max(a.rect().y1, b.rect().y1)};
  }
  int worst = 0;
  std::string where;
  for (std::int32_t y = area.y0; y < area.y1; ++y) {
    for (std::int32_t x = area.x0; x < area.x1; ++x) {
      int d = std::abs(int{a.at(x, y)} - int{b.at(x, y)});
      if (d > worst) {
        worst = d;
        where = std::to_string(x) + ", " + std::to_string(y) + ": " + std::to_string(a.at(x, y)) +
                " vs " + std::to_string(b.at(x, y));
      }
    }
  }
  EXPECT_LE(worst, tolerance) << name << " at " << where;
}

// A polygon through points on the exact outline, dense enough that its chords stray less than
// 1e-4 pixel from the curve.
Path fine_ellipse(Vec2 c, Vec2 r) {
  PathBuilder b;
  const int n = 4096;
  for (int i = 0; i < n; ++i) {
    double a = 2 * PI * i / n;
    b.line_to(static_cast<float>(c.x + r.x * std::cos(a)), static_cast<float>(c.y + r.y * std::sin(a)));
  }
  return b.close().build();
}

Path fine_rounded_rect(const RoundedRect& rr) {
  PathBuilder b;
  const Rect& q = rr.rect;
  const Vec2 centres[4] = {{q.min.x + rr.radii[0], q.min.y + rr.radii[0]},
                           {q.max.x - rr.radii[1], q.min.y + rr.radii[1]},
                           {q.max.x - rr.radii[2], q.max.y - rr.radii[2]},
                           {q.min.x + rr.radii[3], q.max.y - rr.radii[3]}};
  const double start[4] = {PI, 1.5 * PI, 0, 0.5 * PI};
  for (int k = 0; k < 4; ++k) {
    const int n = 1024;
    for (int i = 0; i <= n; ++i) {
      double a = start[k] + 0.5 * PI * i / n;
      b.line_to(static_cast<float>(centres[k].x + rr.radii[k] * std::cos(a)),
                static_cast<float>(centres[k].y + rr.radii[k] * std::sin(a)));
    }
  }
  return b.close().build();
}

// Interior pixels are filled with 1 without the per-pixel formula; every pixel must still equal
// it, for edges inside, on and outside the span, whole and fractional, huge and non-finite.
TEST(ShapeRasterizer, AxisOverlapsEqualThePerPixelFormula) {
  std::mt19937 rng(11);
  const double inf = std::numeric_limits<double>::infinity();
  auto edge = [&] {
    switch (rng() % 6) {
      case 0: return double(int(rng() % 80) - 10);
      case 1: return double(int(rng() % 80) - 10) + double(rng() % 1000) / 1000;
      case 2: return rng() % 2 ? 1e300 : -1e300;
      case 3: return rng() % 2 ? inf : -inf;
      case 4: return std::numeric_limits<double>::quiet_NaN();
      default: return double(int(rng() % 80) - 10) + 0.5;
    }
  };
  for (int trial = 0; trial < 4000; ++trial) {
    const std::int32_t i0 = std::int32_t(rng() % 40) - 5;
    const std::int32_t i1 = i0 + std::int32_t(rng() % 68) - 2;
    const double lo = edge(), hi = edge();
    std::vector<double> out{-7.0};  // appended after what is there
    axis_overlaps(i0, i1, lo, hi, out);
    ASSERT_EQ(out.size(), 1 + std::size_t(std::max(0, i1 - i0))) << trial;
    for (std::int32_t i = i0; i < i1; ++i) {
      const double fi = i;
      const double want = std::clamp(std::fmin(fi + 1, hi) - std::fmax(fi, lo), 0.0, 1.0);
      ASSERT_EQ(out[std::size_t(1 + i - i0)], want) << trial << " pixel " << i << " lo " << lo
                                                     << " hi " << hi;
    }
  }
}

TEST(ShapeRasterizer, WorkedRectangles) {
  ShapeRasterizer s;
  const CoverageBuffer& c = s.fill_shape(Rect{{2, 3}, {5, 5}}, Transform::IDENTITY, CLIP);
  EXPECT_EQ(c.rect(), (PixelRect{2, 3, 5, 5}));
  EXPECT_EQ(bytes_in(c, c.rect()), Bytes(6, 255));
  s.fill_shape(Rect{{0.25f, 0}, {0.75f, 2}}, Transform::IDENTITY, CLIP);
  EXPECT_EQ(bytes_in(c, {0, 0, 1, 2}), (Bytes{128, 128}));
  // A half-height row scales the column overlaps: 0.5 · 0.5 · 255 = 63.75.
  s.fill_shape(Rect{{0.5f, 0}, {3, 1.5f}}, Transform::IDENTITY, CLIP);
  EXPECT_EQ(bytes_in(c, {0, 0, 3, 2}), (Bytes{128, 255, 255, 64, 128, 128}));
  EXPECT_EQ(check_invariants(c), "");
}

TEST(ShapeRasterizer, MirroredRectangleStaysAnalytic) {
  ShapeRasterizer s;
  Rect r{{0.3f, 1.1f}, {7.6f, 4.45f}};
  Bytes direct = bytes_in(s.fill_shape(Rect{{-7.6f, 1.1f}, {-0.3f, 4.45f}}, Transform::IDENTITY, CLIP), {-8, 1, 0, 5});
  Bytes mirrored = bytes_in(s.fill_shape(r, Transform{-1, 0, 0, 1, 0, 0}, CLIP), {-8, 1, 0, 5});
  EXPECT_EQ(direct, mirrored);
}

TEST(ShapeRasterizer, UnitCircleOnAPixelCorner) {
  ShapeRasterizer s;
  const CoverageBuffer& c = s.fill_shape(Ellipse{{1, 1}, {1, 1}}, Transform::IDENTITY, CLIP);
  EXPECT_EQ(bytes_in(c, {0, 0, 2, 2}), (Bytes{200, 200, 200, 200}));
  // Through a scale: a circle of radius 0.5 at (0.5, 0.5) doubled.
  s.fill_shape(Ellipse{{0.5f, 0.5f}, {0.5f, 0.5f}}, Transform::scale(2), CLIP);
  EXPECT_EQ(bytes_in(c, {0, 0, 2, 2}), (Bytes{200, 200, 200, 200}));
}

TEST(ShapeRasterizer, DegenerateShapesAreEmpty) {
  ShapeRasterizer s;
  const Shape cases[] = {
      Ellipse{{5, 5}, {0, 3}},
      Ellipse{{5, 5}, {NaN, 3}},
      Ellipse{{5, 5}, {std::numeric_limits<float>::infinity(), 3}},
      Rect{{NaN, 0}, {4, 4}},
      Rect{{4, 0}, {4, 4}},
      RoundedRect::make({{0, 0}, {NaN, 4}}, 1),
      RoundedRect{{{0, 0}, {0, 4}}, {1, 1, 1, 1}},
      Path{},
  };
  for (const Shape& shape : cases) {
    EXPECT_EQ(s.fill_shape(shape, Transform::IDENTITY, CLIP).rect(), PixelRect{}) << shape.index();
  }
  EXPECT_EQ(s.fill_shape(Rect{{0, 0}, {4, 4}}, Transform::IDENTITY, {10, 10, 20, 20}).rect(), PixelRect{});
  // Huge shapes clamp to the clip.
  const CoverageBuffer& huge = s.fill_shape(Ellipse{{0, 0}, {3e38f, 3e38f}}, Transform::IDENTITY, {0, 0, 3, 3});
  EXPECT_EQ(bytes_in(huge, {0, 0, 3, 3}), Bytes(9, 255));
}

TEST(ShapeRasterizer, RoutesFallBackToPaths) {
  ShapeRasterizer s;
  Rasterizer r;
  Transform rotate = Transform::rotate(0.4f).then(Transform::translate(30, 10));
  Rect rect{{1.5f, 2.25f}, {20, 12}};
  expect_same_coverage(s.fill_shape(rect, rotate, CLIP), r.fill_path(Path::rect(rect), rotate, CLIP), 0, "rotated rect");
  RoundedRect rr = RoundedRect::make({{1, 2}, {30, 20}}, 6);
  Transform stretch = Transform::scale(2, 1);
  expect_same_coverage(s.fill_shape(rr, stretch, CLIP), r.fill_path(Path::rounded_rect(rr), stretch, CLIP), 0,
                       "stretched rounded rect");
  Path tri = PathBuilder().move_to(0, 0).line_to(9, 1).line_to(3, 7).close().build();
  tri.fill_rule = FillRule::EvenOdd;
  expect_same_coverage(s.fill_shape(tri, Transform::IDENTITY, CLIP), r.fill_path(tri, Transform::IDENTITY, CLIP), 0,
                       "path");
  expect_same_coverage(s.fill_shape(Ellipse{{20, 20}, {10, 5}}, rotate, CLIP),
                       r.fill_path(Path::ellipse({20, 20}, {10, 5}), rotate, CLIP), 0, "rotated ellipse");
}

TEST(ShapeRasterizer, RoundedRectangles) {
  ShapeRasterizer s;
  // All radii zero: the rectangle route's bytes.
  Rect r{{0.3f, 0.6f}, {9.2f, 7.9f}};
  Bytes square = bytes_in(s.fill_shape(r, Transform::IDENTITY, CLIP), {0, 0, 10, 8});
  EXPECT_EQ(bytes_in(s.fill_shape(RoundedRect::make(r, 0), Transform::IDENTITY, CLIP), {0, 0, 10, 8}), square);
  // Radii summing past a side are shrunk by a common factor on the way to device space.
  RoundedRect over{{{0, 0}, {10, 40}}, {10, 10, 10, 10}};
  RoundedRect dev = rounded_rect_to_device(over, Transform::IDENTITY);
  EXPECT_EQ(dev.radii, (Radii{5, 5, 5, 5}));
  EXPECT_EQ(rounded_rect_to_device(RoundedRect::make({{0, 0}, {10, 10}}, {2, 0, NaN, -1}), Transform::scale(3)).radii,
            (Radii{6, 0, 0, 0}));
  EXPECT_EQ(rounded_rect_to_device(RoundedRect::make({{1, 1}, {10, 10}}, 2), Transform::scale(0, 2)).radii,
            (Radii{0, 0, 0, 0}));
  ShapeRasterizer t;
  expect_same_coverage(s.fill_shape(over, Transform::IDENTITY, CLIP),
                       t.fill_shape(RoundedRect{{{0, 0}, {10, 40}}, {5, 5, 5, 5}}, Transform::IDENTITY, CLIP), 0,
                       "shrunk radii");
  // The middle band copies the template.
  const CoverageBuffer& c = s.fill_shape(RoundedRect::make({{0.5f, 0}, {10, 30}}, 4), Transform::IDENTITY, CLIP);
  EXPECT_EQ(bytes_in(c, {0, 15, 10, 16}), (Bytes{128, 255, 255, 255, 255, 255, 255, 255, 255, 255}));
  EXPECT_EQ(check_invariants(c), "");
}

// The closed forms against the path rasteriser filling a finely flattened outline of the
// same shape.
TEST(ShapeRasterizer, MatchesFinelyFlattenedOutlines) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> pos(-20, 120);
  std::uniform_real_distribution<float> size(0.3f, 90);
  ShapeRasterizer s;
  Rasterizer r;
  for (int i = 0; i < 60; ++i) {
    Vec2 c{pos(rng), pos(rng)};
    Vec2 radii{size(rng) / 2, size(rng) / 2};
    PixelRect clip{0, 0, 100, 100};
    expect_same_coverage(s.fill_shape(Ellipse{c, radii}, Transform::IDENTITY, clip),
                         r.fill_path(fine_ellipse(c, radii), Transform::IDENTITY, clip), 1,
                         "ellipse " + std::to_string(i));
    Rect box{{pos(rng), pos(rng)}, {0, 0}};
    box.max = box.min + Vec2{size(rng), size(rng)};
    Radii rad{size(rng) / 3, size(rng) / 3, size(rng) / 3, size(rng) / 3};
    if (i % 4 == 0) rad[i % 3] = 0;
    RoundedRect rr = RoundedRect::make(box, rad);
    expect_same_coverage(s.fill_shape(rr, Transform::IDENTITY, clip),
                         r.fill_path(fine_rounded_rect(rr), Transform::IDENTITY, clip), 1,
                         "rounded rect " + std::to_string(i));
    expect_same_coverage(s.fill_shape(box, Transform::IDENTITY, clip),
                         r.fill_path(Path::rect(box), Transform::IDENTITY, clip), 1, "rect " + std::to_string(i));
  }
}

// Corner bytes written straight from the subtraction, with tables shared between corners of
// equal radius, and partial rows filling their whole columns with one byte, against the
// working-row route with every table computed and every pixel scaled, byte for byte:
// fractional edges, equal, zero and uneven radii, pills whose corner boxes share columns, clips
// through the corners and boxes on negative rows.
TEST(ShapeCoverage, DirectCornerRowsEqualTheWorkingRowRoute) {
  std::mt19937 rng(41);
  std::uniform_real_distribution<float> pos(-30, 60);
  std::uniform_real_distribution<float> size(0.2f, 70);
  ShapeCoverage direct, plain;
  plain.plain_corners = true;
  plain.plain_rows = true;
  CoverageBuffer a, b;
  for (int i = 0; i < 400; ++i) {
    Rect box{{pos(rng), pos(rng)}, {0, 0}};
    box.max = box.min + Vec2{size(rng), size(rng)};
    const float side = std::min(box.width(), box.height());
    Radii rad{};
    for (float& r : rad) r = std::uniform_real_distribution<float>(0, side / 2)(rng);
    if (i % 2 == 0) rad = {rad[0], rad[0], rad[0], rad[0]};          // corners sharing their tables
    if (i % 5 == 0) rad = {side / 2, side / 2, side / 2, side / 2};  // a pill
    if (i % 7 == 0) rad[i % 4] = 0;
    const RoundedRect rr{box, rad};
    const PixelRect clip = i % 3 == 0 ? PixelRect{-5, 0, 40, 35} : CLIP;
    direct.rounded_rect(rr, clip, a);
    plain.rounded_rect(rr, clip, b);
    ASSERT_EQ(a.rect(), b.rect()) << i;
    ASSERT_EQ(bytes_in(a, a.rect()), bytes_in(b, b.rect())) << i;
  }
  // Shapes placed symmetrically on the pixel grid, whose mirrored corners share their edge
  // values, copy the top-left corner's bytes to the top right and top rows to the bottom:
  // equal and unequal radii, pills, clips through either side or the middle, and boxes off by
  // a quarter pixel on one side.
  std::uniform_int_distribution<int> cells(-20, 40);
  std::uniform_int_distribution<int> sides(1, 80);
  const PixelRect clips[] = {CLIP, {-5, 0, 40, 35}, {10, -20, 30, 100}, {-50, 12, 100, 20}};
  int right_mirrored = 0, bottom_mirrored = 0;
  for (int i = 0; i < 400; ++i) {
    const Vec2 at{cells(rng) / 2.0f, cells(rng) / 2.0f};
    Rect box{at, at + Vec2{static_cast<float>(sides(rng)), static_cast<float>(sides(rng))}};
    if (i % 9 == 0) box.max.x += 0.25f;
    if (i % 11 == 0) box.max.y += 0.25f;
    const float side = std::min(box.width(), box.height());
    const float r = std::uniform_real_distribution<float>(0, side / 2)(rng);
    Radii rad{r, r, r, r};
    if (i % 4 == 1) rad = {side / 2, side / 2, side / 2, side / 2};
    if (i % 6 == 2) rad[i % 4] = r / 2;
    if (i % 10 == 3) rad = {std::round(r), std::round(r), std::round(r), std::round(r)};
    const RoundedRect rr{box, rad};
    const PixelRect clip = clips[static_cast<std::size_t>(i) % 4];
    direct.rounded_rect(rr, clip, a);
    plain.rounded_rect(rr, clip, b);
    right_mirrored += direct.outer_corners.right_mirrors_left;
    bottom_mirrored += direct.outer_corners.bottom_mirror_sum.has_value();
    ASSERT_EQ(a.rect(), b.rect()) << "symmetric " << i;
    ASSERT_EQ(bytes_in(a, a.rect()), bytes_in(b, b.rect())) << "symmetric " << i;
  }
  // The mirrored routes were taken, not only the computed one.
  EXPECT_GT(right_mirrored, 50);
  EXPECT_GT(bottom_mirrored, 50);
}

// One rasteriser keeps a rectangle's columns for the next shape with the same ones (the rows
// of a table): runs of three shapes (rectangles, rounded rectangles, rings, rows read in place)
// where the first and last share their columns and the middle one shares them, moves either
// side within its pixel or has columns of its own, each shape against a fresh rasteriser.
TEST(ShapeRasterizer, KeptColumnsEqualFreshOnes) {
  std::mt19937 rng(43);
  std::uniform_real_distribution<float> unit(0, 1);
  ShapeRasterizer kept;
  std::vector<std::uint8_t> scratch;
  auto check = [&](int kind, const Rect& box, const Transform& t, const PixelRect& clip) {
    ShapeRasterizer fresh;
    const float r = std::min(box.width(), box.height()) / 3;
    const RoundedRect outer = RoundedRect::make(box, r);
    const RoundedRect inner =
        RoundedRect::make({box.min + Vec2{1, 1}, box.max - Vec2{1, 1}}, std::max(r - 1, 0.0f));
    auto same = [&](const CoverageBuffer& a, const CoverageBuffer& b) {
      ASSERT_EQ(a.rect(), b.rect());
      ASSERT_EQ(bytes_in(a, a.rect()), bytes_in(b, b.rect()));
    };
    if (kind == 0) {
      same(kept.fill_shape(box, t, clip), fresh.fill_shape(box, t, clip));
    } else if (kind == 1) {
      same(kept.fill_shape(outer, t, clip), fresh.fill_shape(outer, t, clip));
    } else if (kind == 2) {
      same(kept.fill_rounded_rect_ring(outer, inner, {}, clip),
           fresh.fill_rounded_rect_ring(outer, inner, {}, clip));
    } else {
      const PixelRect area = kept.prepare_rect(box, t, clip);
      ASSERT_EQ(area, fresh.prepare_rect(box, t, clip));
      const auto w = static_cast<std::size_t>(area.width());
      for (std::size_t row = 0; row < static_cast<std::size_t>(area.height()); ++row) {
        const std::uint8_t* a = kept.coverage_scratch().rect_row(row, scratch);
        const Bytes kept_row(a, a + w);
        const std::uint8_t* b = fresh.coverage_scratch().rect_row(row, scratch);
        ASSERT_EQ(kept_row, Bytes(b, b + w)) << "row " << row;
      }
    }
  };
  for (int i = 0; i < 400; ++i) {
    auto box_at = [&](float x0, float x1) {
      const float y0 = -4 + 24 * unit(rng);
      return Rect{{x0, y0}, {x1, y0 + 0.3f + 12 * unit(rng)}};
    };
    const float x0 = -4 + 30 * unit(rng), x1 = x0 + 0.5f + 25 * unit(rng);
    const PixelRect clip = i % 3 == 0 ? PixelRect{0, 2, 25, 30} : CLIP;
    const Transform t = i % 4 == 0 ? Transform::scale(2) : Transform::IDENTITY;
    SCOPED_TRACE(i);
    check(static_cast<int>(rng() % 4), box_at(x0, x1), t, clip);
    const int middle = static_cast<int>(rng() % 4);
    const float other_x0 = -4 + 30 * unit(rng);
    const Rect between = middle == 0   ? box_at(x0, x1)
                         : middle == 1 ? box_at(x0, (x1 + std::ceil(x1)) / 2)
                         : middle == 2 ? box_at((x0 + std::floor(x0)) / 2, x1)
                                       : box_at(other_x0, other_x0 + 0.5f + 25 * unit(rng));
    // Now and then the same columns under a clip that cuts one side of the pixels they cover.
    const float sx = i % 4 == 0 ? 2 : 1;
    PixelRect narrower = clip;
    if (rng() % 2 == 0) {
      narrower.x0 = std::max(clip.x0, static_cast<std::int32_t>(std::floor(x0 * sx)) + 1);
    } else {
      narrower.x1 = std::min(clip.x1, static_cast<std::int32_t>(std::ceil(x1 * sx)) - 1);
    }
    check(static_cast<int>(rng() % 4), between, t, rng() % 4 == 0 ? narrower : clip);
    check(static_cast<int>(rng() % 4), box_at(x0, x1), t, clip);
  }
}

TEST(ShapeRasterizer, RoundedRectRouteUnderUniformScale) {
  ShapeRasterizer s;
  Rasterizer r;
  RoundedRect rr = RoundedRect::make({{1.2f, 0.7f}, {21.3f, 14.1f}}, {4, 0, 6.5f, 2});
  Transform t = Transform::scale(1.75f).then(Transform::translate(3.3f, -1.1f));
  RoundedRect dev = rounded_rect_to_device(rr, t);
  expect_same_coverage(s.fill_shape(rr, t, CLIP), r.fill_path(fine_rounded_rect(dev), Transform::IDENTITY, CLIP), 1,
                       "scaled");
  // Corner boxes straddling device row and column 0.
  RoundedRect around = RoundedRect::make({{-20.5f, -4.25f}, {18.75f, 22.5f}}, {9, 12, 7.5f, 10});
  expect_same_coverage(s.fill_shape(around, Transform::IDENTITY, CLIP),
                       r.fill_path(fine_rounded_rect(around), Transform::IDENTITY, CLIP), 1, "negative rows");
}

}  // namespace
}  // namespace tovu_gfx::raster
