/*
 * Unites the rectangles that a FootprintWalk reports for a layer's drawing commands, stopping at
 * the layer's end, and cuts the result to the clip.
 */
#include "tovu_gfx/raster/layer_bounds.h"

namespace tovu_gfx::raster {

PixelRect layer_content_bounds(std::span<const DrawCmd> commands, const Transform& t,
                               const PixelRect& clip) {
  FootprintWalk walk(t, clip);
  return layer_content_bounds(commands, t, clip, walk);
}

PixelRect layer_content_bounds(std::span<const DrawCmd> commands, const Transform& t,
                               const PixelRect& clip, FootprintWalk& walk) {
  // The caller's walk may hold state from an earlier use, so it is reset before the first step.
  walk.reset(t, clip);
  PixelRect out;
  for (const DrawCmd& c : commands) {
    WalkStep step = walk.step(c);
    if (step.kind == WalkStep::Kind::LayerEnd) break;
    if (step.kind != WalkStep::Kind::Drawn || step.rect.is_empty()) continue;
    out = out.union_with(step.rect);
  }
  return out.intersect_or_zero(clip);
}

}  // namespace tovu_gfx::raster
