#include "tovu_ui/scroll/scroll_physics.h"

#include <algorithm>
#include <cmath>

#include "tovu_ui/stop.h"

namespace tovu_ui::scroll {

namespace {
constexpr float kMaxStep = 0.1f;            // seconds
constexpr float kEaseTime = 0.08f;          // seconds
constexpr float kSnap = 0.5f;               // px
constexpr float kDecayPerFrame = 0.95f;     // per 1/60 s
constexpr float kStopSpeed = 20;            // px/s
constexpr float kSpringOmega = 17.320509f;  // sqrt(300) per second: critically damped
constexpr float kSettleDistance = 0.5f;     // px
constexpr float kSettleSpeed = 10;          // px/s
constexpr float kOverscrollFactor = 0.5f;

// Reversed clamp bounds would be undefined behaviour; a bad range is the caller's bug.
float clamp_to_range(float x, float max) {
  if (!(max >= 0)) stop_program("a scroll axis needs a maximum offset of 0 or more");
  return std::clamp(x, 0.0f, max);
}

bool outside(float x, float max) {
  return x < 0 || x > max;
}
}  // namespace

StepResult step(ScrollState& s, Duration now, bool dragging, bool reduced_motion) {
  float dt = 0;
  if (s.last_step && now >= *s.last_step) {
    const auto elapsed = std::chrono::duration<float>(now - *s.last_step).count();
    dt = std::min(elapsed, kMaxStep);
  }
  s.last_step = now;
  const Vec2 before = s.offset;

  if (s.target) {
    const float t = reduced_motion ? 1.0f : 1.0f - std::exp(-dt / kEaseTime);
    const Vec2 to = *s.target;
    s.offset.x += (to.x - s.offset.x) * t;
    s.offset.y += (to.y - s.offset.y) * t;
    if (std::max(std::abs(to.x - s.offset.x), std::abs(to.y - s.offset.y)) < kSnap) {
      s.offset = to;
      s.target.reset();
    }
  }

  const bool moving = s.velocity.x != 0 || s.velocity.y != 0;
  if (dragging) return {!(s.offset == before), s.target.has_value() || moving};

  const AxisMotion x = step_axis(reduced_motion, s.offset.x, s.velocity.x, s.max_offset.x, dt);
  const AxisMotion y = step_axis(reduced_motion, s.offset.y, s.velocity.y, s.max_offset.y, dt);
  s.offset = {x.offset, y.offset};
  s.velocity = {x.velocity, y.velocity};
  const bool active = s.target.has_value() || s.velocity.x != 0 || s.velocity.y != 0 ||
                      outside(s.offset.x, s.max_offset.x) || outside(s.offset.y, s.max_offset.y);
  return {!(s.offset == before), active};
}

AxisMotion step_axis(bool reduced_motion, float x, float v, float max, float dt) {
  const float c = clamp_to_range(x, max);
  const float over = x - c;
  if (over == 0) {
    if (v == 0) return {x, 0};
    const float moved = x + v * dt;
    const float inside = clamp_to_range(moved, max);
    // Past an end the coast moves at half strength.
    const float next = inside + (moved - inside) * kOverscrollFactor;
    const float decayed = v * std::pow(kDecayPerFrame, dt * 60);
    const bool stop = next == inside && std::abs(decayed) < kStopSpeed;
    return {next, stop ? 0.0f : decayed};
  }
  if (reduced_motion) return {c, 0};
  // Critically damped spring pulling the overscroll back to the end.
  const float w = kSpringOmega;
  const float e = std::exp(-w * dt);
  const float a = over + dt * (v + w * over);
  const float over_next = e * a;
  const float v_next = e * (v + w * over - w * a);
  if (std::abs(over_next) < kSettleDistance && std::abs(v_next) < kSettleSpeed) return {c, 0};
  return {c + over_next, v_next};
}

float pan_axis(float x, float d, float max) {
  const float c = clamp_to_range(x, max);
  const float over = x - c;
  auto from_inside = [max](float start, float delta) {
    const float moved = start + delta;
    const float inside = clamp_to_range(moved, max);
    return inside + (moved - inside) * kOverscrollFactor;
  };
  if (over == 0) return from_inside(x, d);
  // Already past an end: the movement counts half while it stays there.
  const float h = over + d * kOverscrollFactor;
  if (h == 0 || (h > 0) == (over > 0)) return c + h;
  // Crossing back over the end: the part beyond it moves at full strength.
  return from_inside(c, 2 * h);
}

}  // namespace tovu_ui::scroll
