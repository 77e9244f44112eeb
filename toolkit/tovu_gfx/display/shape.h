#pragma once

#include <variant>

#include "tovu_gfx/path/path.h"

namespace tovu_gfx {

struct Ellipse {
  Vec2 center;
  Vec2 radii;  // per axis
  friend bool operator==(const Ellipse&, const Ellipse&) = default;
};

// What fill, stroke and clip commands take: tags Rect 0, RoundedRect 1, Ellipse 2, Path 3.
// Paths compare by content, the rest by geometry.
struct Shape : std::variant<Rect, RoundedRect, Ellipse, Path> {
  using variant::variant;

  Rect bounds() const;
  const variant& base() const { return *this; }
};

bool operator==(const Shape& p, const Shape& q);

}  // namespace tovu_gfx
