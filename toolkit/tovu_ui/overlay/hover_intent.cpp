/*
 * Turns a stream of hover reports into the one target that is open. Each report first closes an
 * open target that was left, then tries suppression, the warm window and the resting candidate in
 * that order. A press clears all of these except the suppressed id.
 */
#include "tovu_ui/overlay/hover_intent.h"

#include <cmath>
#include <limits>

#include "tovu_ui/stop.h"

namespace tovu_ui::overlay {

namespace {
constexpr float kRestSlop = 4.0f;  // px

Duration add(Duration a, Duration b) {
  if (b.count() > 0 && a.count() > std::numeric_limits<Duration::rep>::max() - b.count()) {
    stop_program("overflow when adding durations");
  }
  return a + b;
}
}  // namespace

std::optional<Id> HoverIntent::hover(bool hovered, Id target, Duration now, Vec2 pointer) {
  bool closed = false;
  if (close_when_left && open && (!hovered || *open != target)) {
    open.reset();
    // Set before the warm check below, so moving straight onto another target opens it in this
    // same call.
    warm_until = add(now, warm_window);
    closed = true;
  }
  if (!hovered) {
    candidate.reset();
    suppressed.reset();
    return open;
  }
  if (!closed && open == target) {
    candidate.reset();
    return target;
  }
  if (suppressed == target) {
    candidate.reset();
    return open;
  }
  suppressed.reset();
  if (warm_until && now < *warm_until) {
    candidate.reset();
    open = target;
    return target;
  }
  if (candidate && candidate->id == target) {
    const Vec2 d = pointer - candidate->position;
    // Measured from where the rest began, so slow drift adds up: an offset of (3, 3) is about 4.24
    // px and restarts the wait.
    if (rest_check && std::hypot(d.x, d.y) > kRestSlop) {
      candidate = Candidate{target, pointer, now};
      return open;
    }
    const Duration rested = now > candidate->since ? now - candidate->since : Duration{0};
    if (rested >= delay) {
      candidate.reset();
      open = target;
      return target;
    }
    return open;
  }
  candidate = Candidate{target, pointer, now};
  return open;
}

std::optional<Duration> HoverIntent::wake_at() const {
  if (!candidate) return std::nullopt;
  return add(candidate->since, delay);
}

void HoverIntent::press() {
  if (open) {
    suppressed = open;
  } else if (candidate) {
    suppressed = candidate->id;
  } else {
    suppressed.reset();
  }
  open.reset();
  candidate.reset();
  // Without a warm window, the next target must wait the full delay.
  warm_until.reset();
}

}  // namespace tovu_ui::overlay
