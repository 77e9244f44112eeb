/*
 * Maps linear progress to eased progress. Easing::apply cleans t and picks the curve; the Bezier
 * kinds solve the curve's x for t and return its y, while the spring evaluates a damped oscillator
 * in closed form. The ends give exactly 0 and 1, but values between them can leave that range.
 */
#include "tovu_ui/style/easing_curves.h"

#include <algorithm>
#include <cmath>

#include "tovu_ui/style/transition.h"

namespace tovu_ui::style {
namespace easing_curves {

namespace {

// The curve's body, inlined where its control points are constants: clamping them and the
// differences of them then cost nothing, and every operation on t is the same.
[[gnu::always_inline]] inline float curve_at(float t, float x1, float y1, float x2, float y2) {
  // Control x values inside 0..1 keep x(s) from running backwards, which the bisection relies on.
  // The y values stay free, so a curve may overshoot.
  x1 = std::clamp(x1, 0.0f, 1.0f);
  x2 = std::clamp(x2, 0.0f, 1.0f);
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  auto x = [&](float s) {
    float u = 1 - s;
    return 3 * u * u * s * x1 + 3 * u * s * s * x2 + s * s * s;
  };
  auto y = [&](float s) {
    float u = 1 - s;
    return 3 * u * u * s * y1 + 3 * u * s * s * y2 + s * s * s;
  };
  auto dx = [&](float s) {
    float u = 1 - s;
    return 3 * u * u * x1 + 6 * u * s * (x2 - x1) + 3 * s * s * (1 - x2);
  };
  float s = t;
  for (int i = 0; i < 8; ++i) {
    float err = x(s) - t;
    if (std::fabs(err) < 1e-6f) return y(s);
    float d = dx(s);
    // Dividing by a nearly flat slope would throw s far away, so bisection takes over.
    if (std::fabs(d) < 1e-6f) break;
    s -= err / d;
  }
  // Newton gave no answer: bisect from the starting value again.
  float lo = 0, hi = 1;
  s = t;
  for (int i = 0; i < 32; ++i) {
    // Keeps x(lo) < t <= x(hi), true at the start since x(0) = 0 and x(1) = 1; each round then
    // halves the bracket.
    if (x(s) >= t) {
      hi = s;
    } else {
      lo = s;
    }
    s = (lo + hi) / 2;
  }
  return y(s);
}

}  // namespace

float cubic_bezier(float t, float x1, float y1, float x2, float y2) {
  return curve_at(t, x1, y1, x2, y2);
}

float spring(float t, float stiffness, float damping) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // Unusable parameters fall back to the same curve as EaseOut.
  if (!std::isfinite(stiffness) || !std::isfinite(damping) || !(stiffness > 0) || !(damping > 0)) {
    return cubic_bezier(t, 0, 0, 0.58f, 1);
  }
  const float omega = std::sqrt(stiffness);
  const float zeta = damping / (2 * omega);
  const float decay = zeta <= 1 ? zeta : zeta - std::sqrt(zeta * zeta - 1);
  // Scales time so the slowest decay reaches exp(-6.9077554), about 0.001, at t = 1. Stiffness 100
  // and damping 10 give omega 10, zeta 0.5 and a final tau of about 1.38.
  const float tau = t * 6.9077554f / (omega * decay);
  float x;
  // Close to critical damping the other two forms divide by a value near zero.
  if (std::fabs(zeta - 1) < 0.001f) {
    x = std::exp(-omega * tau) * (omega * tau + 1);
  } else if (zeta < 1) {
    float a = omega * zeta;
    float wd = omega * std::sqrt(1 - zeta * zeta);
    x = std::exp(-a * tau) * (std::cos(wd * tau) + (a / wd) * std::sin(wd * tau));
  } else {
    float root = std::sqrt(zeta * zeta - 1);
    float r1 = -omega * (zeta - root);
    float r2 = -omega * (zeta + root);
    x = (r2 * std::exp(r1 * tau) - r1 * std::exp(r2 * tau)) / (r2 - r1);
  }
  return 1 - x;
}

}  // namespace easing_curves

float Easing::apply(float t) const {
  // clamp does not remove a NaN, so it is turned into 0 first.
  t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
  switch (kind) {
    case Kind::Linear:
      return t;
    case Kind::EaseIn:
      return easing_curves::curve_at(t, 0.42f, 0, 1, 1);
    case Kind::EaseOut:
      return easing_curves::curve_at(t, 0, 0, 0.58f, 1);
    case Kind::EaseInOut:
      return easing_curves::curve_at(t, 0.42f, 0, 0.58f, 1);
    case Kind::CubicBezier:
      return easing_curves::cubic_bezier(t, p[0], p[1], p[2], p[3]);
    case Kind::Spring:
      return easing_curves::spring(t, p[0], p[1]);
  }
  return t;
}

}  // namespace tovu_ui::style
