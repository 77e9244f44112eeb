#pragma once

#include <cstddef>

#include "tovu_gfx/display/draw_cmd.h"
#include "tovu_gfx/geometry/pixel_rect.h"
#include "tovu_gfx/raster/state_stack.h"

namespace tovu_gfx::raster {

// The pixels a user rectangle can touch under `t`, grown by one pixel, within `clip`.
// Non-finite images give the whole clip.
PixelRect footprint(const Rect& rect, const Transform& t, const PixelRect& clip);

// The integer bounds of a clip whose shape has user bounds `bounds`, pushed under `t` inside
// `clip`: no growth, the enclosing clip kept when the corners are not finite.
PixelRect clip_footprint(const Rect& bounds, const Transform& t, const PixelRect& clip);

// What one command did to the walk.
struct WalkStep {
  enum class Kind { Drawn, Nothing, LayerEnd };
  Kind kind = Kind::Nothing;
  PixelRect rect;  // Drawn only; may be empty

  static WalkStep drawn(const PixelRect& r) { return {Kind::Drawn, r}; }
};

// Replays only the state of a display list (transforms, integer clip bounds, open layers)
// and tells, per command, which pixels it may change, without painting.
class FootprintWalk {
 public:
  FootprintWalk(const Transform& base, const PixelRect& base_clip);
  // Starts again from a new base, keeping the arrays' capacity.
  void reset(const Transform& base, const PixelRect& base_clip);

  WalkStep step(const DrawCmd& cmd);

  const Transform& transform() const { return state_.transform(); }
  const PixelRect& clip() const { return state_.clip(); }

 private:
  StateStack<PixelRect> state_;
};

}  // namespace tovu_gfx::raster
