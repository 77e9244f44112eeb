#pragma once

#include <algorithm>

#include "tovu_core/geom/vec2.h"

namespace tovu_core::geom {

// Axis-aligned rectangle. Nothing keeps min below max; a width or height that is not greater
// than 0 (NaN included) counts as empty where emptiness matters.
struct Rect {
  Vec2 min;
  Vec2 max;

  static constexpr Rect from_xywh(float x, float y, float w, float h) {
    return {{x, y}, {x + w, y + h}};
  }

  constexpr float width() const { return max.x - min.x; }
  constexpr float height() const { return max.y - min.y; }
  constexpr Vec2 size() const { return {width(), height()}; }
  constexpr Vec2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
  constexpr bool is_empty() const { return !(width() > 0) || !(height() > 0); }

  // Half-open: the left and top edges are inside, the right and bottom edges outside.
  constexpr bool contains(Vec2 p) const {
    return min.x <= p.x && p.x < max.x && min.y <= p.y && p.y < max.y;
  }
  constexpr Rect translate(Vec2 d) const { return {min + d, max + d}; }
  constexpr Rect intersect(const Rect& o) const {
    return {{std::max(min.x, o.min.x), std::max(min.y, o.min.y)},
            {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
  }
  // The smallest rectangle holding both; an empty operand is left out.
  constexpr Rect union_with(const Rect& o) const {
    if (o.is_empty()) return *this;
    if (is_empty()) return o;
    return {{std::min(min.x, o.min.x), std::min(min.y, o.min.y)},
            {std::max(max.x, o.max.x), std::max(max.y, o.max.y)}};
  }

  friend constexpr bool operator==(const Rect& p, const Rect& q) {
    return p.min == q.min && p.max == q.max;
  }
};

}  // namespace tovu_core::geom
