#pragma once

namespace tovu_core::geom {

// A point or a vector in logical pixels, y down.
struct Vec2 {
  float x = 0;
  float y = 0;

  friend constexpr Vec2 operator+(Vec2 p, Vec2 q) { return {p.x + q.x, p.y + q.y}; }
  friend constexpr Vec2 operator-(Vec2 p, Vec2 q) { return {p.x - q.x, p.y - q.y}; }
  friend constexpr Vec2 operator-(Vec2 p) { return {-p.x, -p.y}; }
  friend constexpr Vec2 operator*(Vec2 p, float s) { return {p.x * s, p.y * s}; }
  friend constexpr Vec2 operator*(float s, Vec2 p) { return {p.x * s, p.y * s}; }
  friend constexpr Vec2 operator/(Vec2 p, float s) { return {p.x / s, p.y / s}; }
  constexpr Vec2& operator+=(Vec2 q) { return *this = *this + q; }
  constexpr Vec2& operator-=(Vec2 q) { return *this = *this - q; }
  // IEEE comparison: a NaN coordinate never equals.
  friend constexpr bool operator==(Vec2 p, Vec2 q) { return p.x == q.x && p.y == q.y; }
};

}  // namespace tovu_core::geom
