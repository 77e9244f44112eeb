#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>

#include "tovu_ui/style/easing_curves.h"
#include "tovu_ui/style/transition.h"

namespace tovu_ui::style {
namespace {

TEST(Easing, ClampsAndFixedPoints) {
  const Easing curves[] = {Easing::linear(), Easing::ease_in(), Easing::ease_out(),
                           Easing::ease_in_out(), Easing::cubic_bezier(0.2f, 1.5f, 0.3f, -0.4f),
                           Easing::spring(170, 8)};
  for (const Easing& e : curves) {
    EXPECT_EQ(e.apply(NAN), 0.0f);
    EXPECT_EQ(e.apply(-3), 0.0f);
    EXPECT_EQ(e.apply(0), 0.0f);
    EXPECT_EQ(e.apply(1), 1.0f);
    EXPECT_EQ(e.apply(7), 1.0f);
  }
  EXPECT_EQ(Easing::linear().apply(0.37f), 0.37f);
  EXPECT_NEAR(Easing::ease_in_out().apply(0.5f), 0.5f, 1e-6f);
  // x1 is clamped into 0..1; y1 is not, so the curve may overshoot.
  EXPECT_EQ(Easing::cubic_bezier(-1, 0.2f, 0.6f, 0.9f).apply(0.3f),
            Easing::cubic_bezier(0, 0.2f, 0.6f, 0.9f).apply(0.3f));
  EXPECT_GT(Easing::cubic_bezier(0.3f, 2, 0.6f, 1).apply(0.5f), 1.0f);
}

// x(s) and y(s) sampled densely in double precision and inverted by interpolation.
double reference_bezier(double t, double x1, double y1, double x2, double y2) {
  auto x = [&](double s) { return 3 * (1 - s) * (1 - s) * s * x1 + 3 * (1 - s) * s * s * x2 + s * s * s; };
  auto y = [&](double s) { return 3 * (1 - s) * (1 - s) * s * y1 + 3 * (1 - s) * s * s * y2 + s * s * s; };
  double lo = 0, hi = 1;
  for (int i = 0; i < 80; ++i) {  // x is monotonic for x1, x2 in 0..1
    double mid = (lo + hi) / 2;
    (x(mid) < t ? lo : hi) = mid;
  }
  return y((lo + hi) / 2);
}

TEST(Easing, CubicBezierAgreesWithADoublePrecisionInversion) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(0, 1), wide(-1, 2);
  for (int i = 0; i < 400; ++i) {
    float x1 = unit(rng), y1 = wide(rng), x2 = unit(rng), y2 = wide(rng);
    for (float t = 0.01f; t < 1; t += 0.07f) {
      ASSERT_NEAR(easing_curves::cubic_bezier(t, x1, y1, x2, y2), reference_bezier(t, x1, y1, x2, y2), 1e-4)
          << x1 << " " << y1 << " " << x2 << " " << y2 << " at " << t;
    }
  }
}

// The named curves, built with their control points as constants, are the general curve through
// those points bit for bit.
TEST(Easing, NamedCurvesAreTheGeneralCurveExactly) {
  const std::pair<Easing, Easing> named[] = {
      {Easing::ease_in(), Easing::cubic_bezier(0.42f, 0, 1, 1)},
      {Easing::ease_out(), Easing::cubic_bezier(0, 0, 0.58f, 1)},
      {Easing::ease_in_out(), Easing::cubic_bezier(0.42f, 0, 0.58f, 1)}};
  auto check = [&](float t) {
    for (const auto& [fast, plain] : named) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(fast.apply(t)),
                std::bit_cast<std::uint32_t>(plain.apply(t)))
          << "at " << t;
    }
  };
  // Every 4099th float from 0 to 1, and the floats around both ends.
  for (std::uint32_t bits = 0; bits <= std::bit_cast<std::uint32_t>(1.0f); bits += 4099)
    check(std::bit_cast<float>(bits));
  for (std::uint32_t k = 0; k < 2000; ++k) {
    check(std::bit_cast<float>(k));
    check(std::bit_cast<float>(std::bit_cast<std::uint32_t>(1.0f) - k));
  }
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> unit(0, 1);
  for (int i = 0; i < 20000; ++i) check(unit(rng));
}

TEST(Easing, SpringForms) {
  const float ease_out_mid = Easing::ease_out().apply(0.4f);
  // Invalid parameters fall back to the ease-out curve exactly.
  for (auto [k, d] : {std::pair{0.0f, 10.0f}, {100.0f, -1.0f}, {INFINITY, 10.0f}, {100.0f, NAN}}) {
    EXPECT_EQ(easing_curves::spring(0.4f, k, d), ease_out_mid) << k << " " << d;
  }
  // Stiffness 100: ω = 10, so damping 20 is critical; ζ = 1.0005 counts as critical too.
  const float critical = easing_curves::spring(0.3f, 100, 20);
  const float omega = 10, tau = 0.3f * 6.9077554f / omega;
  EXPECT_FLOAT_EQ(critical, 1 - std::exp(-omega * tau) * (omega * tau + 1));
  // ζ = 1.0005: the critical form, with the time scale of the over-damped decay.
  const float zeta = 20.01f / 20, d = zeta - std::sqrt(zeta * zeta - 1), tau2 = 0.3f * 6.9077554f / (omega * d);
  EXPECT_FLOAT_EQ(easing_curves::spring(0.3f, 100, 20.01f), 1 - std::exp(-omega * tau2) * (omega * tau2 + 1));
  // ζ = 1.002 is over-damped: no overshoot, monotonic.
  float prev = 0;
  for (float t = 0.05f; t < 1; t += 0.05f) {
    float v = easing_curves::spring(t, 100, 20.04f);
    EXPECT_GE(v, prev);
    EXPECT_LE(v, 1.0f);
    prev = v;
  }
  // Under-damped springs overshoot.
  float peak = 0;
  for (float t = 0.01f; t < 1; t += 0.01f) peak = std::max(peak, easing_curves::spring(t, 300, 6));
  EXPECT_GT(peak, 1.0f);
  EXPECT_EQ(easing_curves::spring(0, 300, 6), 0.0f);
  EXPECT_EQ(easing_curves::spring(1, 300, 6), 1.0f);
}

}  // namespace
}  // namespace tovu_ui::style
