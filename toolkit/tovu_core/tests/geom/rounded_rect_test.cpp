#include "tovu_core/geom/rounded_rect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace tovu_core::geom {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

using Radii = std::array<float, 4>;

TEST(RoundedRect, NormalForm) {
  struct Case {
    const char* name;
    Rect rect;
    Radii in;
    Radii out;
  };
  const Case cases[] = {
      {"overflowing radii shrink by one factor",
       {{0, 0}, {12, 100}},
       {10, 10, 10, 10},
       {6, 6, 6, 6}},
      {"negative and NaN radii become 0", {{0, 0}, {100, 100}}, {-1, NaN, 5, 5}, {0, 0, 5, 5}},
      {"empty rectangle has no radii", {{0, 0}, {0, 10}}, {3, 3, 3, 3}, {0, 0, 0, 0}},
      {"inverted rectangle has no radii", {{5, 5}, {1, 1}}, {3, 3, 3, 3}, {0, 0, 0, 0}},
      {"NaN rectangle has no radii", {{NaN, 0}, {10, 10}}, {3, 3, 3, 3}, {0, 0, 0, 0}},
      {"fitting radii stay", {{0, 0}, {20, 10}}, {10, 10, 0, 0}, {10, 10, 0, 0}},
      {"proportions kept", {{0, 0}, {10, 100}}, {15, 5, 0, 0}, {7.5f, 2.5f, 0, 0}},
      {"infinite radius is capped then shrunk", {{0, 0}, {10, 10}}, {INF, 0, 0, 0}, {10, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    RoundedRect rr = RoundedRect::make(c.rect, c.in);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(rr.radii[i], c.out[i]) << c.name << " corner " << i;
    EXPECT_EQ(std::memcmp(&rr.rect, &c.rect, sizeof(Rect)), 0) << c.name;
  }
  // Two capped radii on an infinite side: the sum stays finite.
  RoundedRect huge = RoundedRect::make({{0, 0}, {INF, INF}}, {INF, INF, INF, INF});
  EXPECT_EQ(huge.radii[0], MAX_RADIUS);
}

// The normal form's rule, one step at a time: every radius capped and made non-negative, then
// all scaled by the smallest side over the sum of its two radii when that is below 1.
RoundedRect fitted_by_the_rule(const Rect& rect, Radii radii) {
  RoundedRect rr{rect, {0, 0, 0, 0}};
  const float w = rect.max.x - rect.min.x;
  const float h = rect.max.y - rect.min.y;
  if (!(w > 0) || !(h > 0)) return rr;
  for (int i = 0; i < 4; ++i) rr.radii[i] = radii[i] > 0 ? std::min(radii[i], MAX_RADIUS) : 0.0f;
  const Radii& r = rr.radii;
  auto fit = [](float side, float a, float b) { return a + b == 0 ? INF : side / (a + b); };
  const float f =
      std::min({fit(w, r[0], r[1]), fit(h, r[1], r[2]), fit(w, r[2], r[3]), fit(h, r[0], r[3])});
  if (f < 1) {
    for (float& x : rr.radii) x *= f;
  }
  return rr;
}

// Random boxes, many of them with square or NaN corners, come out bit for bit as the rule
// makes them.
TEST(RoundedRect, MakeAnswersAsTheFittingRule) {
  std::mt19937 rng(41);
  const float specials[] = {0, -0.0f, -3, NaN, INF, 1e-40f, 2.5f, 60};
  auto radius = [&] {
    return rng() % 2 == 0 ? specials[rng() % 8] : static_cast<float>(rng() % 4000) / 100.0f;
  };
  for (int k = 0; k < 5000; ++k) {
    const float x = static_cast<float>(rng() % 200) - 50, y = static_cast<float>(rng() % 200) - 50;
    const Rect rect{{x, y},
                    {x + static_cast<float>(rng() % 120) - 10, y + static_cast<float>(rng() % 90)}};
    const Radii radii =
        rng() % 3 == 0 ? Radii{0, 0, 0, 0} : Radii{radius(), radius(), radius(), radius()};
    const RoundedRect made = RoundedRect::make(rect, radii);
    const RoundedRect expected = fitted_by_the_rule(rect, radii);
    ASSERT_EQ(std::memcmp(&made, &expected, sizeof(RoundedRect)), 0) << k;
  }
}

TEST(RoundedRect, InsetAndExpand) {
  RoundedRect collapsed = RoundedRect::make({{0, 0}, {10, 10}}, 2).inset(6, 6, 6, 6);
  EXPECT_EQ(collapsed.rect, (Rect{{6, 6}, {4, 4}}));
  EXPECT_EQ(collapsed.radii, (Radii{0, 0, 0, 0}));

  RoundedRect rr = RoundedRect::make({{0, 0}, {100, 100}}, {8, 0, 8, 0}).inset(2, 0, 0, 5);
  EXPECT_EQ(rr.rect, (Rect{{5, 2}, {100, 100}}));
  EXPECT_EQ(rr.radii, (Radii{3, 0, 8, 0}));

  RoundedRect grown = RoundedRect::make({{10, 10}, {50, 50}}, {4, 0, 4, 4}).expand(3);
  EXPECT_EQ(grown.rect, (Rect{{7, 7}, {53, 53}}));
  EXPECT_EQ(grown.radii, (Radii{7, 0, 7, 7}));
  // A negative amount is a uniform inset; square corners stay square.
  RoundedRect shrunk = RoundedRect::make({{10, 10}, {50, 50}}, {4, 0, 4, 4}).expand(-5);
  EXPECT_EQ(shrunk, RoundedRect::make({{10, 10}, {50, 50}}, {4, 0, 4, 4}).inset(5, 5, 5, 5));
  EXPECT_EQ(shrunk.radii, (Radii{0, 0, 0, 0}));
}

TEST(RoundedRect, ContainsHalfOpenEdgesAndCorners) {
  RoundedRect rr = RoundedRect::make({{0, 0}, {100, 50}}, {10, 10, 10, 10});
  EXPECT_TRUE(rr.contains({50, 0}));     // top edge
  EXPECT_TRUE(rr.contains({0, 25}));     // left edge
  EXPECT_FALSE(rr.contains({100, 25}));  // right edge
  EXPECT_FALSE(rr.contains({50, 50}));   // bottom edge
  EXPECT_FALSE(rr.contains({1, 1}));     // cut corner
  // Exactly on the circle of the top-left corner: distance 10 from (10, 10).
  EXPECT_TRUE(rr.contains({4, 2}));
  EXPECT_FALSE(rr.contains({3.9f, 2}));
  EXPECT_TRUE(rr.contains({94, 42}));
  EXPECT_FALSE(rr.contains({98, 48}));
  EXPECT_FALSE(rr.contains({NaN, 10}));
  RoundedRect nan_radius = RoundedRect::make({{0, 0}, {10, 10}}, NaN);
  EXPECT_TRUE(nan_radius.contains({0, 0}));
}

TEST(RoundedRect, EqualityIsIeee) {
  RoundedRect a = RoundedRect::make({{0, 0}, {10, 10}}, 2);
  EXPECT_EQ(a, a);
  RoundedRect n{{{NaN, 0}, {10, 10}}, {0, 0, 0, 0}};
  EXPECT_FALSE(n == n);
}

}  // namespace
}  // namespace tovu_core::geom
