#pragma once

// Small builders every token family shares: solid lines, sides, sizes and the one transition
// of interactive looks. Kept in one place so the families read like their tables.

#include <chrono>

#include "tovu_core/color/srgb.h"
#include "tovu_ui/style/theme.h"

namespace tovu_ui::style::token_styles {

using tovu_core::color::Color;

inline constexpr Color kTransparent{0, 0, 0, 0};

inline Color black_alpha(float a) {
  return {0, 0, 0, a};
}
inline Color mix(const Color& a, const Color& b, float t) {
  return Color::lerp(a, b, t);
}
inline tovu_gfx::Paint solid(const Color& c) {
  return tovu_gfx::Paint::solid(c);
}

inline Sides all(float v) {
  return {v, v, v, v};
}
inline Sides sides(float top, float right, float bottom, float left) {
  return {top, right, bottom, left};
}
// The same width on all four sides.
inline Border line(const Color& c, float width) {
  return Border{solid(c), all(width)};
}

inline layout::Size fixed(float px) {
  return layout::Size::fixed(px);
}
// The available length, at most `px`.
inline layout::Size at_most(float px) {
  return layout::Size::preferred(px);
}
// A share of the free space.
inline layout::Size share(float weight) {
  return layout::Size::fraction(weight);
}
inline layout::Size percent(float pct) {
  return layout::Size::percent(pct);
}

// Every interactive default look animates its state changes the same way.
inline Transition quick(const ThemeTokens& t) {
  return Transition{t.duration_fast, Duration::zero(), Easing::ease_out()};
}

// A drop shadow straight down in black at 0.3.
inline tovu_gfx::BoxShadow drop(float y, float blur) {
  return tovu_gfx::BoxShadow{{0, y}, blur, 0, black_alpha(0.3f), false};
}

}  // namespace tovu_ui::style::token_styles
