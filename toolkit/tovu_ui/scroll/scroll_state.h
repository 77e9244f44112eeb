#pragma once

#include <chrono>
#include <optional>

#include "tovu_core/geom/vec2.h"

namespace tovu_ui::scroll {

using Duration = std::chrono::nanoseconds;
using tovu_core::geom::Vec2;

// One scroll area's position and motion, kept in per-id memory between frames.
struct ScrollState {
  std::optional<Duration> last_step;  // frame time of the last step
  std::optional<Duration> activity;   // the scroll area's own time stamp; step leaves it alone
  Vec2 offset;                        // may lie outside [0, max_offset] while overscrolled
  Vec2 velocity;                      // pixels per second
  Vec2 max_offset;                    // content size minus viewport size, at least 0
  std::optional<Vec2> target;         // where the offset eases to
};

}  // namespace tovu_ui::scroll
