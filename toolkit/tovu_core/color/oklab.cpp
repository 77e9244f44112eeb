/*
 * Converts colours between linear-light sRGB and Oklab, one function undoing the other up to float
 * rounding. White (1, 1, 1) gives l, m and s of 1, hence lightness 1 and both axes about 0.
 */
#include "tovu_core/color/oklab.h"

#include <cmath>

namespace tovu_core::color {

// The published Oklab matrices: linear sRGB to LMS, cube root, LMS' to Lab, and back.
Oklab Oklab::from_linear(float r, float g, float b, float alpha) {
  float l = 0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b;
  float m = 0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b;
  float s = 0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b;
  // The cube root keeps the sign, so a negative sum from out-of-range channels stays finite and
  // cubing restores it.
  float l_ = std::cbrt(l);
  float m_ = std::cbrt(m);
  float s_ = std::cbrt(s);
  return {0.2104542553f * l_ + 0.7936177850f * m_ - 0.0040720468f * s_,
          1.9779984951f * l_ - 2.4285922050f * m_ + 0.4505937099f * s_,
          0.0259040371f * l_ + 0.7827717662f * m_ - 0.8086757660f * s_, alpha};
}

Oklab::Linear Oklab::to_linear() const {
  float l_ = l + 0.3963377774f * a + 0.2158037573f * b;
  float m_ = l - 0.1055613458f * a - 0.0638541728f * b;
  float s_ = l - 0.0894841775f * a - 1.2914855480f * b;
  float L = l_ * l_ * l_;
  float M = m_ * m_ * m_;
  float S = s_ * s_ * s_;
  // Nothing is clamped: a colour outside sRGB yields channels below 0 or above 1.
  return {4.0767416621f * L - 3.3077115913f * M + 0.2309699292f * S,
          -1.2684380046f * L + 2.6097574011f * M - 0.3413193965f * S,
          -0.0041960863f * L - 0.7034186147f * M + 1.7076147010f * S, alpha};
}

}  // namespace tovu_core::color
