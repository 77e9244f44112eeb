/*
 * Maps a blur's rectangle and radius to device space, then pads the rectangle by the blur's reach
 * and cuts it to the surface.
 */
#include "tovu_gfx/raster/backdrop_region.h"

#include <algorithm>
#include <cmath>

#include "tovu_gfx/raster/device_space.h"

namespace tovu_gfx::raster {

std::optional<BackdropRead> backdrop_region(const cmd::BackdropBlur& blur, const Transform& t,
                                            const PixelRect& surface) {
  RoundedRect d = rounded_rect_to_device(blur.rect, t);
  // In f32 like the blur itself, so the pad is the one the blur's passes reach.
  float radius = blur.radius * std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
  // Negated comparisons, so NaN sizes are turned down too. The radius was scaled by the root of
  // the determinant: scales 2 and 8 turn 3 into 12.
  if (!(radius > 0) || !std::isfinite(radius) || !(d.rect.width() > 0) || !(d.rect.height() > 0)) {
    return std::nullopt;
  }
  // Rounded up to whole pixels: radius 1.5 pads by 5.
  double pad = std::ceil(3.0 * radius);
  PixelRect region{std::max(floor_i32(d.rect.min.x - pad), surface.x0),
                   std::max(floor_i32(d.rect.min.y - pad), surface.y0),
                   std::min(ceil_i32(d.rect.max.x + pad), surface.x1),
                   std::min(ceil_i32(d.rect.max.y + pad), surface.y1)};
  if (region.is_empty()) return std::nullopt;
  return BackdropRead{d, radius, region};
}

}  // namespace tovu_gfx::raster
