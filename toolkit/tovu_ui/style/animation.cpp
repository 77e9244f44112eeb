/*
 * Samples one timed float: retarget records a movement and value_at computes its position from the
 * frame time alone, with nothing to advance between frames.
 */
#include "tovu_ui/style/animation.h"

#include <cmath>

namespace tovu_ui::animation {

float seconds_f32(Duration d) {
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
  auto nanos = d - secs;
  return static_cast<float>(secs.count()) + static_cast<float>(nanos.count()) / 1e9f;
}

float AnimatedValue::value_at(Duration now) const {
  if (from == to) return to;
  Duration e = elapsed(now);
  // With a zero duration, one of these two returns is taken before the division below.
  if (e >= delay + duration) return to;
  if (e < delay) return from;
  Duration moving = e - delay;
  float eased =
      moving >= duration ? 1.0f : easing.apply(seconds_f32(moving) / seconds_f32(duration));
  return from + (to - from) * eased;
}

void AnimatedValue::retarget(Duration now, const Transition& transition, float target) {
  if (target == to || !std::isfinite(target)) return;
  // Must be read before the fields below change, so a movement turned midway continues from its
  // current value without a jump.
  from = value_at(now);
  to = target;
  start = now;
  duration = transition.duration;
  delay = transition.delay;
  easing = transition.easing;
}

}  // namespace tovu_ui::animation
