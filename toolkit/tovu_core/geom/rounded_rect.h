#pragma once

#include <array>

#include "tovu_core/geom/rect.h"

namespace tovu_core::geom {

// Radii that are summed must stay finite: the largest f32 divided by 4.
inline constexpr float MAX_RADIUS = 8.507059e37f;

// A rectangle with one circular radius per corner: top-left, top-right, bottom-right,
// bottom-left. Built through make() (or the operations below) it is in normal form: radii are
// non-negative, finite, fit their sides, and are all 0 on an empty rectangle.
struct RoundedRect {
  Rect rect;
  std::array<float, 4> radii{};

  static RoundedRect make(const Rect& rect, std::array<float, 4> radii);
  static RoundedRect make(const Rect& rect, float radius) {
    return make(rect, {radius, radius, radius, radius});
  }

  // Insets in the order top, right, bottom, left.
  RoundedRect inset(float top, float right, float bottom, float left) const;
  RoundedRect expand(float amount) const;
  bool contains(Vec2 p) const;

  friend bool operator==(const RoundedRect& p, const RoundedRect& q) {
    return p.rect == q.rect && p.radii[0] == q.radii[0] && p.radii[1] == q.radii[1] &&
           p.radii[2] == q.radii[2] && p.radii[3] == q.radii[3];
  }
};

}  // namespace tovu_core::geom
