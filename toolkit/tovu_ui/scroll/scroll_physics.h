#pragma once

#include "tovu_ui/scroll/scroll_state.h"

namespace tovu_ui::scroll {

struct StepResult {
  bool moved = false;   // the offset changed on some axis
  bool active = false;  // more frames are needed: a target, a velocity or an overscroll left
};

// Advances one frame: eases toward the target, then (unless a drag holds the content) coasts
// and springs back from past either end.
StepResult step(ScrollState& state, Duration now, bool dragging, bool reduced_motion);

struct AxisMotion {
  float offset = 0;
  float velocity = 0;
};

// One axis of coasting and of the spring back into [0, max]. `max` must be a number >= 0.
AxisMotion step_axis(bool reduced_motion, float offset, float velocity, float max, float dt);

// One axis of a drag by `delta`: taken fully inside [0, max], at half strength past an end.
float pan_axis(float offset, float delta, float max);

}  // namespace tovu_ui::scroll
