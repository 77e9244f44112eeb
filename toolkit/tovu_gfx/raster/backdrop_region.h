#pragma once

#include <optional>

#include "tovu_gfx/display/draw_cmd.h"
#include "tovu_gfx/geometry/pixel_rect.h"

namespace tovu_gfx::raster {

// A backdrop blur in device pixels: its rounded rectangle, its radius, and the pixels the
// blur reads (three radii around the rectangle, within the surface).
struct BackdropRead {
  RoundedRect device;
  float radius = 0;
  PixelRect region;
};

// The one computation of what a blur reads, for the renderer and the damage tracker alike.
// Nothing when the blur draws nothing: no positive finite radius, an empty rectangle, or no
// pixels of the surface to read.
std::optional<BackdropRead> backdrop_region(const cmd::BackdropBlur& blur, const Transform& t,
                                            const PixelRect& surface);

}  // namespace tovu_gfx::raster
