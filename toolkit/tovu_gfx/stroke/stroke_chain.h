#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "tovu_gfx/display/stroke.h"
#include "tovu_gfx/path/path_builder.h"

namespace tovu_gfx {

// Unit direction from a to b; (0, 0) when the distance is 0 or not finite.
Vec2 segment_direction(Vec2 a, Vec2 b);

// One cleaned polyline ready for offsetting: at least two points, and per segment its unit
// direction and length (a closed chain has a last segment back to its first point).
struct Chain {
  std::vector<Vec2> points;
  std::vector<Vec2> dirs;
  std::vector<float> lengths;
  bool closed = false;

  // Refills the chain from points in order, or in reverse order.
  void assign(std::span<const Vec2> pts, bool is_closed, bool reversed);

  // Where the side at distance w (on the normal_of side) starts.
  Vec2 start_offset(float w) const;
  // The offset line of that side with its joins (and, inside sharp turns, a small loop
  // through the point that the non-zero fill covers).
  void append_side(PathBuilder& out, const StrokeStyle& style) const;
};

}  // namespace tovu_gfx
