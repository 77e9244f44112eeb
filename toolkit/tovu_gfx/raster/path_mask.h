#pragma once

#include "tovu_gfx/display/mask.h"
#include "tovu_gfx/path/path.h"

namespace tovu_gfx::raster {

// Fills the path with its own fill rule under `to_device`, unclipped.
PathMask mask_from_path(const Path& path, const Transform& to_device);

}  // namespace tovu_gfx::raster
