/*
 * Checks the sRGB transfer functions, the Oklab conversion and the colour interpolation built on
 * them. The expected numbers pin down that mixing happens in Oklab, that alpha weights the
 * colours, and that results outside 0 to 1 are kept.
 */
#include "tovu_core/color/srgb.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tovu_core/color/oklab.h"

namespace tovu_core::color {
namespace {

// Compares the colour channels only; tests that care about alpha check it themselves.
void expect_rgb(Color c, float r, float g, float b, float tol = 1e-3f) {
  EXPECT_NEAR(c.r, r, tol);
  EXPECT_NEAR(c.g, g, tol);
  EXPECT_NEAR(c.b, b, tol);
}

TEST(Srgb, TransferFunctionsHaveBothBranchesAndInvert) {
  // 0.04045 is the last input on the linear branch, where the result is a plain division by 12.92.
  EXPECT_FLOAT_EQ(srgb_to_linear(0.04045f), 0.04045f / 12.92f);
  EXPECT_FLOAT_EQ(srgb_to_linear(1.0f), 1.0f);
  EXPECT_FLOAT_EQ(linear_to_srgb(0.001f), 0.01292f);
  EXPECT_NEAR(linear_to_srgb(0.5f), 0.735357f, 1e-5f);
  // The step of 1/64 is exact in binary, so the loop really reaches 1.0.
  for (float c = 0; c <= 1.0f; c += 1.0f / 64) EXPECT_NEAR(linear_to_srgb(srgb_to_linear(c)), c, 1e-5f);
  // Negative values stay on the linear branch: out-of-gamut results are not clamped.
  EXPECT_FLOAT_EQ(linear_to_srgb(-0.1f), -1.292f);
}

TEST(Oklab, RoundTripsAndWhiteHasUnitLightness) {
  Oklab white = Oklab::from_linear(1, 1, 1, 0.25f);
  EXPECT_NEAR(white.l, 1.0f, 1e-4f);
  EXPECT_NEAR(white.a, 0.0f, 1e-4f);
  EXPECT_NEAR(white.b, 0.0f, 1e-4f);
  EXPECT_EQ(white.alpha, 0.25f);
  Oklab::Linear back = Oklab::from_linear(0.2f, 0.7f, 0.05f, 1).to_linear();
  EXPECT_NEAR(back.r, 0.2f, 1e-4f);
  EXPECT_NEAR(back.g, 0.7f, 1e-4f);
  EXPECT_NEAR(back.b, 0.05f, 1e-4f);
}

TEST(ColorLerp, MixesInOklab) {
  // Half of white's lightness is 0.5, which cubes to 0.125 in linear light and encodes to 0.389; a
  // plain sRGB mix would give 0.5.
  expect_rgb(Color::lerp(WHITE, BLACK, 0.5f), 0.389f, 0.389f, 0.389f);
  expect_rgb(Color::lerp(Color::rgb(1, 0, 0), Color::rgb(0, 0, 1), 0.5f), 0.550f, 0.326f, 0.637f);
  Color a{0.2f, 0.4f, 0.6f, 1};
  Color b{0.9f, 0.1f, 0.3f, 1};
  EXPECT_NEAR(Color::lerp(a, b, 0).r, a.r, 1e-5f);
  EXPECT_NEAR(Color::lerp(a, b, 1).g, b.g, 1e-5f);
}

// A transparent end must fade the alpha, here 0.8 to 0.4, without pulling the colour towards
// black.
TEST(ColorLerp, TransparentEndKeepsHue) {
  Color start{0.8f, 0.3f, 0.1f, 0.8f};
  Color mid = Color::lerp(start, TRANSPARENT, 0.5f);
  EXPECT_FLOAT_EQ(mid.a, 0.4f);
  expect_rgb(mid, start.r, start.g, start.b, 1e-4f);
  // The same from the other side.
  Color other = Color::lerp(TRANSPARENT, start, 0.25f);
  expect_rgb(other, start.r, start.g, start.b, 1e-4f);
}

TEST(ColorLerp, NonPositiveAlphaGivesTransparentBlackExactly) {
  Color red{1, 0, 0, 0};
  Color blue{0, 0, 1, 0};
  // With no alpha at either end the red and blue are dropped, and the result is exact, not merely
  // close.
  EXPECT_EQ(Color::lerp(red, blue, 0.5f), TRANSPARENT);
  // Extrapolating past the lower alpha end.
  EXPECT_EQ(Color::lerp(Color{1, 1, 1, 1}, Color{1, 1, 1, 0}, 1.5f), TRANSPARENT);
}

TEST(ColorLerp, ExtrapolatesWithoutClamping) {
  Color c = Color::lerp(Color::rgb(0.2f, 0.2f, 0.2f), Color::rgb(1, 0, 0), 1.5f);
  EXPECT_EQ(c.a, 1.0f);
  // Requires only that some channel leaves the range, not which one.
  EXPECT_TRUE(c.r > 1.0f || c.g < 0.0f || c.b < 0.0f);
}

}  // namespace
}  // namespace tovu_core::color
