#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "tovu_core/color/srgb.h"
#include "tovu_core/geom/vec2.h"

namespace tovu_gfx {

using tovu_core::color::Color;
using tovu_core::geom::Vec2;

struct GradientStop {
  Color color;
  float offset = 0;  // along the gradient, nominally 0..1

  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

struct LinearGradient {
  Vec2 start;
  Vec2 end;
  friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};
struct RadialGradient {
  Vec2 center;
  float radius = 0;
  friend bool operator==(const RadialGradient&, const RadialGradient&) = default;
};
struct AngularGradient {
  Vec2 center;
  float start_angle = 0;  // radians
  friend bool operator==(const AngularGradient&, const AngularGradient&) = default;
};
// Tags 0, 1, 2 in this order.
using GradientKind = std::variant<LinearGradient, RadialGradient, AngularGradient>;

// How positions outside 0..1 fold back: clamp, wrap or mirror.
enum class SpreadMode : std::uint8_t { Pad = 0, Repeat = 1, Reflect = 2 };

using GradientStops = std::shared_ptr<const std::vector<GradientStop>>;

struct Gradient {
  GradientStops stops;
  GradientKind kind;
  // Geometry in fractions of the painted shape's bounding box instead of command coordinates.
  bool relative = false;
  SpreadMode spread = SpreadMode::Pad;

  static GradientStops make_stops(std::vector<GradientStop> stops) {
    return std::make_shared<const std::vector<GradientStop>>(std::move(stops));
  }
  // Evenly spaced colours across the shape's box along `degrees` (0 points up, 90 right); the
  // lines through the ends perpendicular to the gradient pass through the box's corners.
  static Gradient angled(std::span<const Color> colors, float degrees);

  std::span<const GradientStop> stop_list() const {
    return stops ? std::span<const GradientStop>(*stops) : std::span<const GradientStop>();
  }
};

// Kind, geometry, every stop, spread and relative flag; IEEE float comparisons.
bool operator==(const Gradient& p, const Gradient& q);

}  // namespace tovu_gfx
