#pragma once

#include <chrono>

#include "tovu_ui/style/transition.h"

namespace tovu_ui::animation {

using Duration = std::chrono::nanoseconds;
using style::Easing;
using style::Transition;

// Seconds of a duration as f32: whole seconds plus nanoseconds / 1e9.
float seconds_f32(Duration d);

// One f32 moving from where it was to a target after a delay, over a duration, along an easing
// curve, sampled at the frame time.
struct AnimatedValue {
  Duration start{};
  Duration duration{};
  Duration delay{};
  Easing easing;
  float from = 0;
  float to = 0;

  // A value resting at `value`, as a first use makes it.
  static AnimatedValue at_rest(float value, const Transition& transition) {
    return {
        Duration::zero(), transition.duration, transition.delay, transition.easing, value, value};
  }

  float value_at(Duration now) const;
  // Asked of every node with a transition on every frame, so it sits here to be inlined.
  bool is_finished(Duration now) const { return from == to || elapsed(now) >= delay + duration; }
  // Moves towards `target` from the value at `now`. The same target keeps the movement in
  // progress, and so does a target that is not a finite number: NaN never equals the stored
  // target, so it would restart every frame and never settle.
  void retarget(Duration now, const Transition& transition, float target);

 private:
  Duration elapsed(Duration now) const { return now > start ? now - start : Duration::zero(); }
};

}  // namespace tovu_ui::animation
