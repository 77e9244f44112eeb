#pragma once

#include <cmath>
#include <optional>

#include "tovu_core/geom/vec2.h"

namespace tovu_core::geom {

// 2-D affine map: x' = a·x + c·y + e, y' = b·x + d·y + f.
struct Transform {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static const Transform IDENTITY;

  static constexpr Transform translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static constexpr Transform scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  static constexpr Transform scale(float s) { return {s, 0, 0, s, 0, 0}; }
  // Radians; with y down a positive angle turns clockwise on screen.
  static Transform rotate(float radians) {
    float s = std::sin(radians);
    float co = std::cos(radians);
    return {co, s, -s, co, 0, 0};
  }

  // Applies *this first and `next` second.
  constexpr Transform then(const Transform& next) const {
    const Transform& t = next;
    return {t.a * a + t.c * b, t.b * a + t.d * b,     t.a * c + t.c * d,
            t.b * c + t.d * d, t.a * e + t.c * f + t.e, t.b * e + t.d * f + t.f};
  }
  constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }

  // None when the map is singular or not finite.
  std::optional<Transform> inverse() const {
    float det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) return std::nullopt;
    float inv = 1.0f / det;
    Transform r{d * inv, -b * inv, -c * inv, a * inv, 0, 0};
    r.e = -(r.a * e + r.c * f);
    r.f = -(r.b * e + r.d * f);
    return r;
  }

  friend constexpr bool operator==(const Transform& p, const Transform& q) {
    return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d && p.e == q.e && p.f == q.f;
  }
};

inline constexpr Transform Transform::IDENTITY{1, 0, 0, 1, 0, 0};

}  // namespace tovu_core::geom
