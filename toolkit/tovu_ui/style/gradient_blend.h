#pragma once

#include <algorithm>
#include <optional>
#include <span>

#include "tovu_core/color/oklab.h"
#include "tovu_core/color/oklab_mix.h"
#include "tovu_gfx/display/gradient.h"

namespace tovu_ui::style::gradient_blend {

using tovu_core::color::Color;
using tovu_gfx::Gradient;
using tovu_gfx::GradientStop;

namespace blend_rule {
// The colour rule every blended colour follows: the ends exact at t = 0 and t = 1, equal colours
// as they are, otherwise `mix()` clamped to 0..1.
template <class Mix>
inline Color blend_by(const Color& a, const Color& b, float t, Mix&& mix) {
  if (t == 0) return a;
  if (t == 1) return b;
  if (a == b) return a;
  Color c = mix();
  auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
  return {clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)};
}
}  // namespace blend_rule

// The rule above with the premultiplied Oklab mix.
Color blend_color(const Color& a, const Color& b, float t);
// The same with the ends' Oklab forms at hand (tovu_core::color::oklab_of of a and of b). Inline:
// a running transition blends every colour of its look each frame, mostly unchanged ones.
inline Color blend_color(const Color& a, const Color& b, const tovu_core::color::Oklab& a_lab,
                         const tovu_core::color::Oklab& b_lab, float t) {
  return blend_rule::blend_by(a, b, t,
                              [&] { return tovu_core::color::mix_oklab(a, b, a_lab, b_lab, t); });
}

// A gradient shaped like `shape` with every stop in `color`.
Gradient gradient_of_color(const Color& color, const Gradient& shape);

// The colour of a stop list at `position`, interpolated premultiplied between neighbours.
Color color_at(std::span<const GradientStop> stops, float position);

// None when the pair can't be blended stop by stop: different kinds or flags, a hard edge with
// unequal counts, or more than 16 offsets in common.
std::optional<Gradient> blend_gradient(const Gradient& a, const Gradient& b, float t);

}  // namespace tovu_ui::style::gradient_blend
