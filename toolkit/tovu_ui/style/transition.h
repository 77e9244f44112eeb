#pragma once

#include <chrono>
#include <cstdint>

namespace tovu_ui::style {

// The timing curve of every motion: maps progress in 0..1 to an eased fraction.
struct Easing {
  enum class Kind : std::uint8_t { Linear, EaseIn, EaseOut, EaseInOut, CubicBezier, Spring };

  Kind kind = Kind::Linear;
  // CubicBezier: x1, y1, x2, y2. Spring: stiffness, damping.
  float p[4] = {0, 0, 0, 0};

  static constexpr Easing linear() { return {Kind::Linear, {}}; }
  static constexpr Easing ease_in() { return {Kind::EaseIn, {}}; }
  static constexpr Easing ease_out() { return {Kind::EaseOut, {}}; }
  static constexpr Easing ease_in_out() { return {Kind::EaseInOut, {}}; }
  static constexpr Easing cubic_bezier(float x1, float y1, float x2, float y2) {
    return {Kind::CubicBezier, {x1, y1, x2, y2}};
  }
  static constexpr Easing spring(float stiffness, float damping) {
    return {Kind::Spring, {stiffness, damping, 0, 0}};
  }

  float apply(float t) const;

  friend bool operator==(const Easing& a, const Easing& b) {
    return a.kind == b.kind && a.p[0] == b.p[0] && a.p[1] == b.p[1] && a.p[2] == b.p[2] &&
           a.p[3] == b.p[3];
  }
};

using Duration = std::chrono::nanoseconds;

// How changes of the animatable properties animate.
struct Transition {
  Duration duration{};
  Duration delay{};
  Easing easing;

  friend bool operator==(const Transition&, const Transition&) = default;
};

// The look a node enters from or exits to, at full strength.
struct Presence {
  float offset_x = 0;
  float offset_y = 0;
  float relative_offset_x = 0;
  float relative_offset_y = 0;
  Duration duration{};
  Duration delay{};
  Easing easing;
  float opacity = 1;
  float scale = 1;

  friend bool operator==(const Presence&, const Presence&) = default;
};

}  // namespace tovu_ui::style
