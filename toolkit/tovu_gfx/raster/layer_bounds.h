#pragma once

#include <span>

#include "tovu_gfx/display/draw_cmd.h"
#include "tovu_gfx/raster/footprint_walk.h"

namespace tovu_gfx::raster {

// The pixels a layer's content can touch: `commands` are those after its PushLayer, walked
// up to its PopLayer under `t` within `clip`.
PixelRect layer_content_bounds(std::span<const DrawCmd> commands, const Transform& t,
                               const PixelRect& clip);
// The same through a walk kept by the caller, so that nothing is allocated once it is warm.
PixelRect layer_content_bounds(std::span<const DrawCmd> commands, const Transform& t,
                               const PixelRect& clip, FootprintWalk& scratch);

}  // namespace tovu_gfx::raster
