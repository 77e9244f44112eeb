/*
 * Builds paths through PathBuilder, the Path factories and raw verb and point lists, then checks
 * the verbs, points and bounds that come out. The builder collects segments and fills in missing
 * moves, build() hands them over as a Path and leaves the builder empty for reuse, and a Path is
 * read back through its lists or its segment iterator. Other tests pin down how NaN and infinite
 * input behaves, how many allocations a path costs, and that mismatched verbs and points stop the
 * process.
 */
#include "tovu_gfx/path/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "test_support/alloc_counter.h"
#include "tovu_gfx/path/flatten.h"
#include "tovu_gfx/path/path_builder.h"

namespace tovu_gfx {
namespace {

using V = PathVerb;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float PI = std::numbers::pi_v<float>;

std::size_t count_verb(const Path& p, PathVerb v) {
  return static_cast<std::size_t>(std::count(p.verbs().begin(), p.verbs().end(), v));
}

// Every byte a verb may hold: the four that take points, and Close and stray bytes none.
TEST(Path, PointCountOfEveryVerbByte) {
  for (int b = 0; b < 256; ++b) {
    const std::size_t want = b == 0 || b == 1 ? 1 : b == 2 ? 2 : b == 3 ? 3 : 0;
    EXPECT_EQ(point_count(static_cast<PathVerb>(b)), want) << b;
  }
}

// Drawing calls need a current point, and the builder supplies one when it is missing. Each block
// below shows one such case by the verbs and points that result.
TEST(PathBuilder, SubpathRules) {
  {
    // A move straight after a move replaces it, so (0, 0) leaves no trace.
    Path p = PathBuilder().move_to(0, 0).move_to(5, 5).line_to(10, 5).build();
    EXPECT_EQ(p.verbs(), (std::vector{V::Move, V::Line}));
    EXPECT_EQ(p.points(), (std::vector<Vec2>{{5, 5}, {10, 5}}));
  }
  {
    // With no current point a line becomes a bare move to its end, which still gives the path
    // bounds of zero size.
    Path p = PathBuilder().line_to(3, 4).build();
    EXPECT_EQ(p.verbs(), (std::vector{V::Move}));
    EXPECT_EQ(p.bounds(), (Rect{{3, 4}, {3, 4}}));
  }
  {
    // The second close adds nothing. The line after it first gets a move back to the subpath's
    // start, so the points are (1, 1), (5, 1), (1, 1), (5, 5) and index 2 is the inserted move.
    Path p = PathBuilder().move_to(1, 1).line_to(5, 1).close().close().line_to(5, 5).build();
    EXPECT_EQ(p.verbs(), (std::vector{V::Move, V::Line, V::Close, V::Move, V::Line}));
    EXPECT_EQ(p.points()[2], (Vec2{1, 1}));
  }
  {
    // A curve with no current point starts at its own first control point, here (1, 2).
    Path p = PathBuilder().quad_to(1, 2, 3, 4).build();
    EXPECT_EQ(p.verbs(), (std::vector{V::Move, V::Quad}));
    EXPECT_EQ(p.points(), (std::vector<Vec2>{{1, 2}, {1, 2}, {3, 4}}));
  }
  {
    // A curve after a close reopens at the subpath's start.
    Path p = PathBuilder().move_to(1, 1).line_to(4, 1).close().cubic_to(0, 0, 0, 0, 9, 9).build();
    EXPECT_EQ(p.verbs(), (std::vector{V::Move, V::Line, V::Close, V::Move, V::Cubic}));
    EXPECT_EQ(p.points()[2], (Vec2{1, 1}));
  }
  PathBuilder b;
  b.move_to(1, 1).line_to(2, 2);
  // The result is dropped on purpose: what counts is that build() takes the segments and the
  // current point out of the builder.
  b.build();
  EXPECT_TRUE(b.verbs().empty());
  EXPECT_FALSE(b.current());
}

TEST(PathBuilder, RoundedRectVerbs) {
  // The radii run clockwise from the top left, so the top-left and bottom-right corners are round.
  // A round corner is two cubics, a square one just the end of a line: the edge from (8, 0) meets
  // (40, 0) squarely, then stops at (40, 22), 8 short of the bottom.
  Path p = Path::rounded_rect(RoundedRect::make({{0, 0}, {40, 30}}, {8, 0, 8, 0}));
  EXPECT_EQ(p.verbs(), (std::vector{V::Move, V::Line, V::Line, V::Cubic, V::Cubic, V::Line, V::Line,
                                    V::Cubic, V::Cubic, V::Close}));
  EXPECT_EQ(p.points().front(), (Vec2{8, 0}));
  EXPECT_EQ(p.points()[1], (Vec2{40, 0}));
  EXPECT_EQ(p.points()[2], (Vec2{40, 22}));
  EXPECT_EQ(p.points().back(), (Vec2{8, 0}));
  EXPECT_EQ(p.bounds(), (Rect{{0, 0}, {40, 30}}));
  // All radii zero is a plain rectangle, clockwise on screen.
  Path r = Path::rounded_rect(RoundedRect::make({{1, 2}, {3, 4}}, 0));
  EXPECT_EQ(r.points(), (std::vector<Vec2>{{1, 2}, {3, 2}, {3, 4}, {1, 4}}));
}

TEST(PathBuilder, EllipseHasEightCubicsOnTheCurve) {
  Path e = Path::ellipse({10, 20}, {5, 3});
  // Eight cubics and the move make 1 + 8 × 3 = 25 points, so the on-curve ends are indices 3, 6,
  // up to 24, which the loop below steps through.
  EXPECT_EQ(count_verb(e, V::Cubic), 8u);
  EXPECT_EQ(e.points().front(), (Vec2{15, 20}));
  EXPECT_EQ(e.bounds(), (Rect{{5, 17}, {15, 23}}));
  // Every on-curve point lies on the ellipse.
  for (std::size_t i = 3; i < e.points().size(); i += 3) {
    Vec2 q = e.points()[i];
    float u = (q.x - 10) / 5, v = (q.y - 20) / 3;
    EXPECT_NEAR(u * u + v * v, 1.0f, 1e-5f);
  }
}

TEST(PathBuilder, ArcPieceCounts) {
  struct Case {
    float sweep;
    std::size_t cubics;
  };
  // One cubic spans at most 45 degrees in either direction: a sweep of π takes 4, −π/2 takes 2. A
  // zero sweep takes none but still leaves its move.
  for (Case c : {Case{PI, 4}, Case{PI / 4, 1}, Case{0, 0}, Case{-PI / 2, 2}, Case{2 * PI, 8}}) {
    Path p = PathBuilder().arc(0, 0, 10, 0.3f, c.sweep).build();
    EXPECT_EQ(count_verb(p, V::Cubic), c.cubics) << c.sweep;
    EXPECT_EQ(p.verbs().front(), V::Move);
  }
  // Ends on the circle at start + sweep.
  Path p = PathBuilder().arc(5, 5, 10, 0, PI / 2).build();
  EXPECT_NEAR(p.points().back().x, 5, 1e-5f);
  EXPECT_NEAR(p.points().back().y, 15, 1e-5f);
  // Non-finite arcs do nothing; a huge finite sweep is bounded.
  EXPECT_TRUE(PathBuilder().arc(NaN, 0, 1, 0, 1).build().verbs().empty());
  EXPECT_TRUE(PathBuilder()
                  .arc(0, 0, 1, 0, std::numeric_limits<float>::infinity())
                  .build()
                  .verbs()
                  .empty());
  EXPECT_EQ(count_verb(PathBuilder().arc(0, 0, 1, 0, 1e30f).build(), V::Cubic), 65536u);
}

TEST(Path, BoundsIgnoreNaN) {
  EXPECT_EQ(Path::from_parts({}, {}).bounds(), Rect{});
  // NaN is dropped by coordinate, not by point: the first point loses its x, but its y of 1 still
  // sets the top edge.
  Path p = Path::from_parts({V::Move, V::Line}, {{NaN, 1}, {3, 4}});
  EXPECT_EQ(p.bounds(), (Rect{{3, 1}, {3, 4}}));
}

TEST(Path, TransformSegmentsAndEquality) {
  Path p =
      PathBuilder().move_to(0, 0).quad_to(1, 0, 1, 1).cubic_to(2, 2, 3, 3, 4, 4).close().build();
  p.fill_rule = FillRule::EvenOdd;
  Path q = p.transform(Transform::translate(10, 0));
  EXPECT_EQ(q.fill_rule, FillRule::EvenOdd);
  EXPECT_EQ(q.bounds(), (Rect{{10, 0}, {14, 4}}));
  EXPECT_EQ(q.verbs(), p.verbs());
  EXPECT_FALSE(p == q);
  // Small whole numbers move by 10 and back without rounding, so exact equality holds.
  EXPECT_TRUE(p == q.transform(Transform::translate(-10, 0)));

  auto it = p.segments();
  ASSERT_TRUE(std::holds_alternative<MoveTo>(*it.next()));
  auto quad = it.next();
  ASSERT_TRUE(std::holds_alternative<QuadTo>(*quad));
  EXPECT_EQ(std::get<QuadTo>(*quad).p, (Vec2{1, 1}));
  auto cubic = it.next();
  EXPECT_EQ(std::get<CubicTo>(*cubic).c2, (Vec2{3, 3}));
  EXPECT_TRUE(std::holds_alternative<Close>(*it.next()));
  // Past the last verb the iterator returns an empty value.
  EXPECT_FALSE(it.next());

  Path nan = Path::from_parts({V::Move}, {{NaN, 0}});
  // Points compare as floats, so a path holding NaN is unequal even to itself.
  EXPECT_FALSE(nan == nan);
}

// A path's head, points and verbs share one allocation, whichever way it is made; a reused
// builder keeps its room, so building again costs only the block.
TEST(Path, OneAllocationPerPath) {
  const RoundedRect rr = RoundedRect::make(Rect{{0, 0}, {40, 22}}, {8, 0, 8, 0});
  PathBuilder builder;
  // This first build lets the builder grow its buffers before counting starts, so their
  // allocations stay out of the count.
  const Path warm = builder.add_rounded_rect(rr).build();
  test_support::AllocationCounter counter;
  const Path built = builder.add_rounded_rect(rr).build();
  const Path moved = built.transform(Transform::translate(3, 4));
  const Path copied = Path::from_lists(built.verbs(), built.points());
  // One block each for build(), transform() and from_lists().
  EXPECT_EQ(counter.count(), 3u);
  EXPECT_TRUE(built == warm);
  EXPECT_TRUE(copied == built);
  EXPECT_EQ(moved.points().front(), (built.points().front() + Vec2{3, 4}));
  const std::vector<PathVerb> verbs = moved.verbs();
  EXPECT_EQ(verbs, std::vector<PathVerb>(built.verbs()));
}

TEST(PathDeathTest, IteratingMismatchedPointsStops) {
  // A cubic takes three points and one is left after the move. The move is read normally; the
  // second step runs out of points.
  Path p = Path::from_parts({V::Move, V::Cubic}, {{0, 0}, {1, 1}});
  auto it = p.segments();
  it.next();
  EXPECT_DEATH(it.next(), "path point index out of range");
  Polylines out;
  EXPECT_DEATH(out.flatten(p, Transform::IDENTITY, 0.02f), "path point index out of range");
}

}  // namespace
}  // namespace tovu_gfx
