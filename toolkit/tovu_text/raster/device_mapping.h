#pragma once
// From a canvas's logical coordinates to device pixels, for one draw call.

#include "tovu_core/geom/transform.h"
#include "tovu_gfx/display/canvas.h"

namespace tovu_text::raster {

struct DeviceMapping {
  tovu_core::geom::Transform to_device;
  tovu_core::geom::Transform from_device;
  float pixel_scale = 1;  // the x scale of to_device
  // Only a uniform positive scale plus translation keeps cached masks exact.
  bool masks = false;

  static DeviceMapping of(const tovu_gfx::Canvas& canvas);
};

}  // namespace tovu_text::raster
