#include "tovu_gfx/path/flatten.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>

#include "test_support/alloc_counter.h"
#include "tovu_gfx/path/path_builder.h"
#include "tovu_gfx/vector_route.h"

namespace tovu_gfx {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Runs `check` on each vector route the processor has, the library's switch set for it.
template <class Check>
void on_each_vector_route(Check check) {
  for (const VectorRoute route : {VectorRoute::Sse2, VectorRoute::Avx2}) {
    if (!vector_route_supported(route)) continue;
    const VectorRoute before = set_vector_route(route);
    SCOPED_TRACE(route == VectorRoute::Avx2 ? "AVX2" : "SSE2");
    check();
    set_vector_route(before);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(Flatten, CurveSubdivision) {
  Polylines out;
  // A quad whose control point lies on the chord is its end point alone.
  out.flatten(PathBuilder().move_to(0, 0).quad_to(5, 5, 10, 10).build(), Transform::IDENTITY,
              0.02f);
  EXPECT_EQ(out.points, (std::vector<Vec2>{{0, 0}, {10, 10}}));

  // A 45-degree arc of radius 100 pixels: 20 segments at 0.02.
  out.clear();
  out.flatten(PathBuilder().arc(0, 0, 100, 0, std::numbers::pi_v<float> / 4).build(),
              Transform::IDENTITY, 0.02f);
  EXPECT_EQ(out.points.size(), 21u);
  // The same arc drawn at radius 10 and scaled by 10 is tested in device units.
  out.clear();
  out.flatten(PathBuilder().arc(0, 0, 10, 0, std::numbers::pi_v<float> / 4).build(),
              Transform::scale(10), 0.02f);
  EXPECT_EQ(out.points.size(), 21u);
  for (Vec2 p : out.points) EXPECT_NEAR(std::hypot(p.x, p.y), 100.0f, 0.021f);

  // A NaN curve becomes its end point; an infinite one is capped at 65536 pieces.
  out.clear();
  out.flatten(PathBuilder().move_to(0, 0).quad_to(NaN, 0, 1, 1).build(), Transform::IDENTITY,
              0.02f);
  EXPECT_EQ(out.points.size(), 2u);
  out.clear();
  out.flatten(PathBuilder().move_to(0, 0).cubic_to(1e38f, -1e38f, 3e38f, 3e38f, 0, 1).build(),
              Transform::IDENTITY, 0.02f);
  EXPECT_EQ(out.points.size(), 65537u);
  // A curve that would pass the point budget adds only its end point.
  out.flatten(PathBuilder().move_to(0, 0).cubic_to(1e38f, -1e38f, 3e38f, 3e38f, 0, 1).build(),
              Transform::IDENTITY, 0.02f);
  EXPECT_EQ(out.points.size(), 65537u + 2);
  EXPECT_EQ(out.points.back(), (Vec2{0, 1}));
  EXPECT_LE(out.points.size(), out.point_budget);
}

// The vector curve loop against the one-point-at-a-time loop: every piece count from 1 to 67
// (the four-wide loop's tails, and the single vector of curves in up to four pieces), curves
// of many sizes, NaN and huge ones, coordinate for coordinate.
void vector_curve_points_equal_the_plain_loop() {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> coord(-300, 300);
  Polylines vec, plain;
  plain.plain_curves = true;
  for (int i = 0; i < 300; ++i) {
    PathBuilder b;
    b.move_to(coord(rng), coord(rng));
    const float scale = std::ldexp(1.0f, static_cast<int>(rng() % 12) - 6);
    // Now and then a NaN (no pieces) or a huge coordinate (the most pieces).
    auto c = [&] {
      switch (rng() % 40) {
        case 0:
          return NaN;
        case 1:
          return 1e30f;
        default:
          return coord(rng) * scale;
      }
    };
    if (i % 2) {
      b.quad_to(c(), c(), c(), c());
    } else {
      b.cubic_to(c(), c(), c(), c(), c(), c());
    }
    const Path path = b.build();
    const Transform t = Transform::scale(0.5f + static_cast<float>(i % 7));
    vec.clear();
    plain.clear();
    vec.flatten(path, t, 0.02f);
    plain.flatten(path, t, 0.02f);
    ASSERT_EQ(vec.points.size(), plain.points.size()) << i;
    for (std::size_t k = 0; k < vec.points.size(); ++k) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(vec.points[k]),
                std::bit_cast<std::uint64_t>(plain.points[k]))
          << "curve " << i << " point " << k;
    }
  }
  // Every small piece count: a quad from (0, 0) over (0.5, h) to (1, 0) takes ceil(sqrt(25·h)).
  for (int pieces = 1; pieces <= 67; ++pieces) {
    const float h = (static_cast<float>(pieces) - 0.5f) * (static_cast<float>(pieces) - 0.5f) / 25;
    const Path path = PathBuilder().move_to(0, 0).quad_to(0.5f, h, 1, 0).build();
    vec.clear();
    plain.clear();
    vec.flatten(path, Transform::IDENTITY, 0.02f);
    plain.flatten(path, Transform::IDENTITY, 0.02f);
    ASSERT_EQ(vec.points.size(), static_cast<std::size_t>(pieces) + 1);
    ASSERT_EQ(vec.points, plain.points) << pieces;
  }
  // Sizes a few ulps either side of each change of count up to six pieces, where the counts of
  // small curves come from comparisons: quads of second difference 2h, cubics of h, at a
  // tolerance other than the rasteriser's.
  for (int k = 1; k <= 6; ++k) {
    for (int cubic = 0; cubic < 2; ++cubic) {
      float h = static_cast<float>(k * k) * 0.03f / (cubic ? 0.75f : 0.5f);
      for (int i = 0; i < 64; ++i) h = std::nextafter(h, 0.0f);
      for (int i = 0; i < 128; ++i, h = std::nextafter(h, 1e9f)) {
        const Path path = cubic ? PathBuilder().move_to(0, 0).cubic_to(0, h, 0, h, 0, 0).build()
                                : PathBuilder().move_to(0, 0).quad_to(0.5f, h, 1, 0).build();
        vec.clear();
        plain.clear();
        vec.flatten(path, Transform::IDENTITY, 0.03f);
        plain.flatten(path, Transform::IDENTITY, 0.03f);
        ASSERT_EQ(vec.points, plain.points) << k << " " << cubic << " " << h;
      }
    }
  }
  // At the rasteriser's tolerance the counts come from the squared second difference (x, y):
  // x a few ulps either side of each change of count, y adding fractions of an ulp to x².
  for (int k = 1; k <= 6; ++k) {
    for (int cubic = 0; cubic < 2; ++cubic) {
      float x = static_cast<float>(k * k) * 0.02f / (cubic ? 0.75f : 0.25f);
      for (int i = 0; i < 16; ++i) x = std::nextafter(x, 0.0f);
      for (int i = 0; i < 32; ++i, x = std::nextafter(x, 1e9f)) {
        for (int m = 0; m < 12; ++m) {
          const float y = x * std::ldexp(static_cast<float>(m), -12);
          // A quad's second difference is its end point here, a cubic's first one its c2.
          const Path path =
              cubic ? PathBuilder().move_to(0, 0).cubic_to(0, 0, x, y, 2 * x, 2 * y).build()
                    : PathBuilder().move_to(0, 0).quad_to(0, 0, x, y).build();
          vec.clear();
          plain.clear();
          vec.flatten(path, Transform::IDENTITY, 0.02f);
          plain.flatten(path, Transform::IDENTITY, 0.02f);
          ASSERT_EQ(vec.points, plain.points) << k << " " << cubic << " " << x << " " << y;
        }
      }
    }
  }
}

// Runs of quads, which the vector route takes without the verb loop, against the plain loop:
// small ones (up to four pieces) mixed with larger, NaN and huge ones, between lines, moves and
// closes, with the point budget far off and within a few curves' reach. Some runs are long
// enough to take several chunks, with a budget a chunk or two away.
void quad_runs_equal_the_plain_loop() {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> step(-1.5f, 1.5f);
  Polylines vec, plain;
  plain.plain_curves = true;
  for (int i = 0; i < 400; ++i) {
    PathBuilder b;
    float x = 50, y = 50;
    b.move_to(x, y);
    const bool long_runs = i % 4 == 0;
    const int verbs = 1 + static_cast<int>(rng() % (long_runs ? 300 : 40));
    for (int v = 0; v < verbs; ++v) {
      const unsigned kind = rng() % (long_runs ? 150 : 20);
      const float spread = kind == 0 ? 40.0f : 1.0f;  // now and then a larger quad
      const float cx = kind == 3 ? (rng() % 2 ? NaN : 1e30f) : x + spread * step(rng);
      const float cy = y + spread * step(rng);
      x += step(rng);
      y += step(rng);
      if (kind == 1) {
        b.line_to(x, y);
      } else if (kind == 2) {
        b.close().move_to(x, y);
      } else {
        b.quad_to(cx, cy, x, y);
      }
    }
    const Path path = b.build();
    for (std::size_t budget :
         {std::size_t{1} << 17, std::size_t{8} + rng() % 64, std::size_t{200} + rng() % 600}) {
      vec.clear();
      plain.clear();
      vec.point_budget = plain.point_budget = budget;
      vec.flatten(path, Transform::IDENTITY, kFillTolerance);
      plain.flatten(path, Transform::IDENTITY, kFillTolerance);
      ASSERT_EQ(vec.subpaths, plain.subpaths) << i;
      ASSERT_EQ(vec.points.size(), plain.points.size()) << i << " budget " << budget;
      for (std::size_t k = 0; k < vec.points.size(); ++k) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(vec.points[k]),
                  std::bit_cast<std::uint64_t>(plain.points[k]))
            << "path " << i << " budget " << budget << " point " << k;
      }
    }
  }
}

// The path's points mapped ahead, four a vector, against each mapped as the plain loop goes:
// every point count to 67 under rotations, skews and offsets, with NaN, infinite and
// signed-zero coordinates among them.
void points_mapped_ahead_equal_the_plain_loop() {
  std::mt19937 rng(67);
  std::uniform_real_distribution<float> coord(-300, 300), coef(-3, 3);
  Polylines vec, plain;
  plain.plain_curves = true;
  for (int n = 1; n <= 67; ++n) {
    for (int trial = 0; trial < 4; ++trial) {
      auto c = [&] {
        switch (rng() % 30) {
          case 0:
            return NaN;
          case 1:
            return std::numeric_limits<float>::infinity();
          case 2:
            return -0.0f;
          default:
            return coord(rng);
        }
      };
      PathBuilder b;
      b.move_to(c(), c());
      // Lines and quads, so that points reach the verbs at every offset.
      for (int k = 1; k < n;) {
        if (rng() % 3 == 0 && k + 2 <= n) {
          b.quad_to(c(), c(), c(), c());
          k += 2;
        } else {
          b.line_to(c(), c());
          ++k;
        }
      }
      const Path path = b.close().build();
      const Transform t{coef(rng), coef(rng), coef(rng), coef(rng), coord(rng), coord(rng)};
      vec.clear();
      plain.clear();
      vec.flatten(path, t, 0.02f);
      plain.flatten(path, t, 0.02f);
      ASSERT_EQ(vec.points.size(), plain.points.size()) << n;
      for (std::size_t k = 0; k < vec.points.size(); ++k) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(vec.points[k]),
                  std::bit_cast<std::uint64_t>(plain.points[k]))
            << n << " point " << k;
      }
    }
  }
}

TEST(Flatten, VectorCurvePointsEqualThePlainLoop) {
  on_each_vector_route(vector_curve_points_equal_the_plain_loop);
}
TEST(Flatten, QuadRunsEqualThePlainLoop) {
  on_each_vector_route(quad_runs_equal_the_plain_loop);
}
TEST(Flatten, PointsMappedAheadEqualThePlainLoop) {
  on_each_vector_route(points_mapped_ahead_equal_the_plain_loop);
}

// The vector bounds on each route against point_bounds over every length to 67, with NaN,
// infinite and signed-zero coordinates, and axes with no number at all.
TEST(Flatten, PolylineBoundsEqualPointBounds) {
  std::mt19937 rng(8);
  const float inf = std::numeric_limits<float>::infinity();
  auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  for (std::size_t n = 0; n <= 67; ++n) {
    for (int trial = 0; trial < 12; ++trial) {
      std::vector<Vec2> pts(n);
      for (Vec2& p : pts) {
        auto value = [&]() -> float {
          switch (rng() % 9) {
            case 0:
              return NaN;
            case 1:
              return trial % 3 == 0 ? inf : -inf;
            case 2:
              return rng() % 2 ? 0.0f : -0.0f;
            default:
              return std::uniform_real_distribution<float>(-1e4f, 1e4f)(rng);
          }
        };
        p = {value(), trial == 5 ? NaN : value()};
      }
      const Rect slow = point_bounds(pts.data(), n);
      for (BoundsRoute route : {BoundsRoute::Best, BoundsRoute::Sse2, BoundsRoute::Plain}) {
        const Rect fast = polyline_bounds(pts.data(), n, route);
        ASSERT_TRUE(same(fast.min.x, slow.min.x) && same(fast.min.y, slow.min.y) &&
                    same(fast.max.x, slow.max.x) && same(fast.max.y, slow.max.y))
            << "length " << n << " trial " << trial << " route " << static_cast<int>(route);
      }
    }
  }
}

TEST(Flatten, SubpathRanges) {
  Path p = PathBuilder()
               .move_to(0, 0)
               .line_to(4, 0)
               .line_to(4, 4)
               .close()
               .move_to(10, 10)
               .line_to(12, 10)
               .move_to(20, 20)
               .build();
  Polylines out;
  out.flatten(p, Transform::translate(1, 0), 0.02f);
  ASSERT_EQ(out.subpaths.size(), 3u);
  EXPECT_EQ(out.subpaths[0], (SubpathRange{0, 3, true}));
  EXPECT_EQ(out.subpaths[1], (SubpathRange{3, 5, false}));
  EXPECT_EQ(out.subpaths[2], (SubpathRange{5, 6, false}));  // a lone move: one point
  EXPECT_EQ(out.points[0], (Vec2{1, 0}));
  // Flattening appends after what is already there.
  out.flatten(Path::line({0, 0}, {1, 1}), Transform::IDENTITY, 0.02f);
  EXPECT_EQ(out.subpaths.back(), (SubpathRange{6, 8, false}));
  // A segment after a close without a move starts a new subpath at its own end point.
  out.clear();
  out.flatten(Path::from_parts({PathVerb::Move, PathVerb::Line, PathVerb::Close, PathVerb::Line},
                               {{0, 0}, {1, 0}, {5, 5}}),
              Transform::IDENTITY, 0.02f);
  ASSERT_EQ(out.subpaths.size(), 2u);
  EXPECT_EQ(out.subpaths[1], (SubpathRange{2, 3, false}));
}

TEST(Flatten, ReusesItsBuffersOnceWarm) {
  Path glyph = PathBuilder()
                   .add_ellipse({50, 50}, {40, 30})
                   .add_rounded_rect(RoundedRect::make({{0, 0}, {90, 60}}, 12))
                   .arc(20, 20, 15, 0, 5)
                   .build();
  Polylines out;
  out.flatten(glyph, Transform::scale(2), 0.02f);
  test_support::AllocationCounter counter;
  for (int i = 0; i < 10; ++i) {
    out.clear();
    out.flatten(glyph, Transform::scale(2), 0.02f);
  }
  EXPECT_EQ(counter.count(), 0u);
}

}  // namespace
}  // namespace tovu_gfx
