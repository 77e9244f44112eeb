#pragma once

#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "tovu_gfx/display/stroke.h"
#include "tovu_gfx/path/path.h"

namespace tovu_gfx {

// What dashing hands on: a zero-length dash (drawn as a cap-shaped dot) or a polyline.
struct DashDot {
  Vec2 point;
  Vec2 direction;
};
struct DashPolyline {
  std::span<const Vec2> points;
  bool closed = false;
};
using DashPiece = std::variant<DashDot, DashPolyline>;

// A usable dash: an even number of finite, non-negative intervals with a positive sum.
struct DashPattern {
  std::vector<float> intervals;  // on, off, on, off ...
  float total = 0;
  float offset = 0;

  // More periods than this over one path draw it solid.
  static constexpr float MAX_PERIODS = 100000;

  static std::optional<DashPattern> from_dash(const StrokeStyle& style);

  // Cuts one flattened polyline into pieces. On a closed path the dash over the start is
  // joined with the dash over the end.
  void cut(std::span<const Vec2> points, bool closed,
           const std::function<void(const DashPiece&)>& consumer) const;
};

}  // namespace tovu_gfx
