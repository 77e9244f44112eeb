/*
 * Converts sRGB channels to and from linear light and blends colours in Oklab, weighting each end
 * by its alpha.
 */
#include "tovu_core/color/srgb.h"

#include <cmath>

#include "tovu_core/color/oklab_mix.h"

namespace tovu_core::color {

float srgb_to_linear(float c) {
  // Negative input also takes this linear branch, so pow never gets a negative base.
  if (c <= 0.04045f) return c / 12.92f;
  return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float c) {
  if (c <= 0.0031308f) return 12.92f * c;
  return 1.055f * std::pow(c, 0.41666666f) - 0.055f;
}

Oklab oklab_of(const Color& c) {
  return Oklab::from_linear(srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b), c.a);
}

Color mix_oklab(const Color& from, const Color& to, const Oklab& p, const Oklab& q, float t) {
  float alpha = from.a + t * (to.a - from.a);
  // Guards the division below; t outside 0..1 can get here, as 0.2 to 1 at -0.5 gives -0.2.
  if (alpha <= 0) return TRANSPARENT;
  auto mix = [&](float x, float y) {
    float px = from.a * x;
    float py = to.a * y;
    // Fading opaque x to alpha 0 at t 0.5 gives 0.5x / 0.5 = x.
    return (px + t * (py - px)) / alpha;
  };
  Oklab m{mix(p.l, q.l), mix(p.a, q.a), mix(p.b, q.b), alpha};
  Oklab::Linear lin = m.to_linear();
  return {linear_to_srgb(lin.r), linear_to_srgb(lin.g), linear_to_srgb(lin.b), alpha};
}

Color Color::lerp(const Color& from, const Color& to, float t) {
  return mix_oklab(from, to, oklab_of(from), oklab_of(to), t);
}

}  // namespace tovu_core::color
