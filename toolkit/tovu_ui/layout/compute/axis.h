/*
 * Lets the same sizing code run for widths and heights: an axis index picks the matching field of
 * a node, its edges or a vector. Box sums build on one another, from single edges to margins and
 * insets and then to the inner length.
 */
#pragma once

// Per-axis reads of a layout node shared by the passes (axis 0 horizontal, 1 vertical).

#include <algorithm>
#include <cmath>
#include <limits>

#include "tovu_ui/layout/node.h"

namespace tovu_ui::layout::axis {

inline constexpr float kUnbounded = std::numeric_limits<float>::infinity();

// At least 0, NaN included.
inline float at_least_zero(float v) {
  // NaN > 0 is false, so NaN ends up as 0; std::max(v, 0.0f) would hand the NaN back.
  return v > 0 ? v : 0.0f;
}

struct Limits {
  float min = 0;
  float max = kUnbounded;
  // The maximum is applied last and would beat a larger minimum; limits() rules that out by
  // raising the maximum.
  float clamp(float v) const { return std::min(std::max(v, min), max); }
};

// The minimum wins a conflict: a counted minimum of 50 and maximum of 30 both end up as 50.
inline Limits limits(const Node& n, int axis) {
  const auto& lo = axis == 0 ? n.min_width : n.min_height;
  const auto& hi = axis == 0 ? n.max_width : n.max_height;
  Limits l;
  l.min = counted(lo.value_or(0));
  // A maximum of +infinity means no maximum, like an absent or NaN one.
  if (hi && !std::isnan(*hi) && *hi != kUnbounded) l.max = std::max(counted(*hi), l.min);
  return l;
}

inline Size size(const Node& n, int axis) {
  return axis == 0 ? n.width : n.height;
}
inline float& resolved(Node& n, int axis) {
  return axis == 0 ? n.resolved_width : n.resolved_height;
}
inline float resolved(const Node& n, int axis) {
  return axis == 0 ? n.resolved_width : n.resolved_height;
}
inline float min_content(const Node& n, int axis) {
  return axis == 0 ? n.min_content_width : n.min_content_height;
}
inline float max_content(const Node& n, int axis) {
  return axis == 0 ? n.max_content_width : n.max_content_height;
}
inline float lead(const Edges& e, int axis) {
  return counted(axis == 0 ? e.left : e.top);
}
inline float trail(const Edges& e, int axis) {
  return counted(axis == 0 ? e.right : e.bottom);
}
inline float both(const Edges& e, int axis) {
  return lead(e, axis) + trail(e, axis);
}
inline float margins(const Node& n, int axis) {
  return both(n.margin, axis);
}
inline float insets(const Node& n, int axis) {
  return both(n.inset, axis);
}
// Needs the axis resolved first; insets larger than the box give 0.
inline float inner(const Node& n, int axis) {
  return at_least_zero(resolved(n, axis) - insets(n, axis));
}
inline float gap(const Node& n, int axis_of_tracks) {
  return counted(axis_of_tracks == 0 ? n.gap : n.line_gap);
}
inline float aspect(const Node& n) {
  return counted(n.aspect_ratio.value_or(0));
}
// Infinity becomes 0 too, while negative values pass through, unlike in at_least_zero.
inline float finite_or_zero(float v) {
  return std::isfinite(v) ? v : 0.0f;
}
inline float get(const Vec2& v, int axis) {
  return axis == 0 ? v.x : v.y;
}
inline float& component(Vec2& v, int axis) {
  return axis == 0 ? v.x : v.y;
}

}  // namespace tovu_ui::layout::axis
