#include "tovu_gfx/path/flatten.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "test_support/alloc_counter.h"
#include "tovu_gfx/path/path_builder.h"

namespace tovu_gfx {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(Flatten, CurveSubdivision) {
  Polylines out;
  // A quad whose control point lies on the chord is its end point alone.
  out.flatten(PathBuilder().move_to(0, 0).quad_to(5, 5, 10, 10).build(), Transform::IDENTITY, 0.02f);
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
  out.flatten(PathBuilder().move_to(0, 0).quad_to(NaN, 0, 1, 1).build(), Transform::IDENTITY, 0.02f);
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

TEST(Flatten, SubpathRanges) {
  Path p = PathBuilder()
               .move_to(0, 0).line_to(4, 0).line_to(4, 4).close()
               .move_to(10, 10).line_to(12, 10)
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
