#pragma once

// Undashed strokes of rectangles and rounded rectangles drawn as the exact ring between the
// outline grown and shrunk by half the line width.
#include <array>
#include <optional>

#include "tovu_gfx/display/shape.h"
#include "tovu_gfx/display/stroke.h"
#include "tovu_gfx/geometry/pixel_rect.h"

namespace tovu_gfx::raster {

// The squares a miter join adds at each square corner, in the shape's space, in the order
// top-left, top-right, bottom-right, bottom-left; (0, 0, 0, 0) at a rounded corner.
void join_overlaps(const RoundedRect& shape, float half, std::array<Rect, 4>& out);

struct AnalyticBorder {
  std::array<Rect, 4> overlaps{};  // device space, corner order as join_overlaps
  RoundedRect outer;               // device space
  RoundedRect inner;               // device space; all zero when the stroke fills the shape

  // Nothing unless the stroke is undashed, of finite positive width, around a non-empty
  // rectangle or rounded rectangle, with miter joins (limit ≥ √2) at square corners, under
  // an axis-aligned transform (a uniform positive scale when a corner is rounded).
  static std::optional<AnalyticBorder> make(const Shape& shape, const StrokeStyle& stroke,
                                            const Transform& t);

  // The border's pixels within the clip in up to eight bands that never overlap and leave
  // out the hole: corners top-left, top-right, bottom-right, bottom-left, then edges top,
  // right, bottom, left.
  std::array<std::optional<PixelRect>, 8> bands(const PixelRect& clip) const;
};

}  // namespace tovu_gfx::raster
