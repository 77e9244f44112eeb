/*
 * Checks transform composition, rotation and inversion, then the emptiness and set operations of
 * Rect. Points with easily traced results fix the conventions: order of composition, direction of
 * rotation and which edges belong to a rectangle.
 */
#include "tovu_core/geom/transform.h"

#include <gtest/gtest.h>

#include <numbers>

#include "tovu_core/geom/rect.h"

namespace tovu_core::geom {
namespace {

TEST(Transform, ThenAppliesReceiverFirst) {
  Transform move = Transform::translate(10, 0);
  Transform twice = Transform::scale(2);
  // The origin moves to (10, 0) and then doubles to (20, 0); in the other order scaling leaves it
  // in place and the move gives (10, 0).
  EXPECT_EQ(move.then(twice).apply({0, 0}), (Vec2{20, 0}));
  EXPECT_EQ(twice.then(move).apply({0, 0}), (Vec2{10, 0}));
  // Composition agrees with applying one after the other on a general pair.
  Transform p{1.5f, 0.25f, -0.5f, 2, 3, -4};
  Transform q{0.5f, -1, 2, 0.75f, -6, 8};
  Vec2 v{3, -7};
  Vec2 direct = q.apply(p.apply(v));
  Vec2 composed = p.then(q).apply(v);
  EXPECT_FLOAT_EQ(direct.x, composed.x);
  EXPECT_FLOAT_EQ(direct.y, composed.y);
  EXPECT_EQ(Transform::IDENTITY.then(p), p);
}

TEST(Transform, RotateAndInverse) {
  Vec2 p = Transform::rotate(std::numbers::pi_v<float> / 2).apply({1, 0});
  EXPECT_NEAR(p.x, 0, 1e-6f);
  EXPECT_NEAR(p.y, 1, 1e-6f);  // clockwise on screen, y down
  Transform t{2, 1, -1, 3, 5, 6};
  auto inv = t.inverse();
  ASSERT_TRUE(inv);
  Vec2 back = inv->apply(t.apply({7, -2}));
  EXPECT_NEAR(back.x, 7, 1e-5f);
  EXPECT_NEAR(back.y, -2, 1e-5f);
  // Scaling x by 0 flattens the plane onto a line, so no inverse exists and the optional is empty.
  EXPECT_FALSE(Transform::scale(0, 1).inverse());
}

TEST(Rect, EmptinessAndSetOperations) {
  EXPECT_TRUE((Rect{{0, 0}, {0, 5}}).is_empty());
  // A NaN side counts as empty, although every ordered comparison with it is false.
  EXPECT_TRUE((Rect{{0, 0}, {std::numeric_limits<float>::quiet_NaN(), 5}}).is_empty());
  EXPECT_FALSE((Rect{{0, 0}, {1, 1}}).is_empty());
  Rect a{{0, 0}, {10, 10}};
  Rect b{{5, -5}, {20, 5}};
  // The larger minimums, (5, 0), and the smaller maximums, (10, 5), bound the overlap.
  EXPECT_EQ(a.intersect(b), (Rect{{5, 0}, {10, 5}}));
  EXPECT_EQ(a.union_with(b), (Rect{{0, -5}, {20, 10}}));
  EXPECT_EQ(a.union_with(Rect{}), a);
  EXPECT_TRUE(a.contains({0, 0}));
  // The minimum corner is inside, but x = 10 lies on the excluded maximum edge.
  EXPECT_FALSE(a.contains({10, 5}));
}

}  // namespace
}  // namespace tovu_core::geom
