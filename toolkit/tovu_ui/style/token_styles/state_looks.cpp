/*
 * Supplies the shared looks for focused, disabled and pressed controls. The style helpers take a
 * Style by value, change that copy and return it, so they can be used inside a state callback and
 * chained further. The pressed colour is worked out in Oklab.
 */
#include "tovu_ui/style/token_styles/state_looks.h"

#include <algorithm>
#include <cmath>

#include "tovu_core/color/oklab.h"
#include "tovu_ui/style/token_styles/common.h"

namespace tovu_ui::style::token_styles::state_looks {

// The ring has no offset or blur, so it is an even band. The border keeps border_width, so a
// control that rests with that width doesn't shift.
Style focus_ring(Style style, const ThemeTokens& t) {
  style.with_border(line(t.background, t.border_width));
  style.shadow(tovu_gfx::BoxShadow{{0, 0}, 0, t.focus_ring_width, t.focus_ring, false});
  return style;
}

Style disabled_control(Style style, const ThemeTokens& t) {
  style.bg(t.surface).color(t.text_muted);
  style.with_border(line(mix(t.border, t.surface, 0.5f), t.border_width));
  return style;
}

// White has lightness 1, which drops to 0.92; cubed, that is about 0.779 in each linear channel,
// still grey because each matrix row sums to 1.
Color pressed_fill(const Color& c) {
  using tovu_core::color::Oklab;
  using tovu_core::color::srgb_to_linear;
  Oklab lab =
      Oklab::from_linear(srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b), c.a);
  // Through chroma and hue in degrees, as the figures this must reproduce were made.
  float chroma = std::hypot(lab.a, lab.b);
  float hue = std::atan2(lab.b, lab.a) * 57.29578f;
  if (hue < 0) hue += 360.0f;
  float radians = hue * 0.017453292f;
  // Colours darker than 0.08 stop at lightness 0.
  float l = std::max(lab.l - 0.08f, 0.0f);
  float a = chroma * std::cos(radians);
  float b = chroma * std::sin(radians);
  // The inverse matrices with the figures' own single-precision constants.
  float l_ = l + 0.39633778f * a + 0.21580376f * b;
  float m_ = l - 0.10556135f * a - 0.06385417f * b;
  float s_ = l - 0.08948418f * a - 1.2914855f * b;
  float lc = l_ * l_ * l_;
  float mc = m_ * m_ * m_;
  float sc = s_ * s_ * s_;
  float r = 4.0767417f * lc - 3.3077116f * mc + 0.23096993f * sc;
  float g = -1.268438f * lc + 2.6097574f * mc - 0.3413194f * sc;
  float bl = -0.0041960864f * lc - 0.7034186f * mc + 1.7076147f * sc;
  using tovu_core::color::linear_to_srgb;
  return {linear_to_srgb(r), linear_to_srgb(g), linear_to_srgb(bl), c.a};
}

}  // namespace tovu_ui::style::token_styles::state_looks
