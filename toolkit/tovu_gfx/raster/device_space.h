#pragma once

#include "tovu_core/geom/rounded_rect.h"
#include "tovu_core/geom/transform.h"

namespace tovu_gfx::raster {

// The bounding box of the mapped rectangle with radii scaled by the transform's uniform scale
// and shrunk in proportion to fit.
tovu_core::geom::RoundedRect rounded_rect_to_device(const tovu_core::geom::RoundedRect& rr,
                                                    const tovu_core::geom::Transform& t);

}  // namespace tovu_gfx::raster
