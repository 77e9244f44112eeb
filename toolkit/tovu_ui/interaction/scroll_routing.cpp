#include "tovu_ui/interaction/scroll_routing.h"

#include <algorithm>

namespace tovu_ui::interaction {

namespace {

// What an area with `offset` in [0, max] can move along one axis. An area overscrolled past an
// end has no room towards it: the bounds always hold 0, so a part never runs against the wheel.
float take(float want, float offset, float max) {
  const float back = std::min(0.0f, -offset);
  const float ahead = std::max(0.0f, max - offset);
  return std::clamp(want, back, ahead);
}

}  // namespace

std::vector<ScrollPart> divide_along_chain(std::span<const HitTarget* const> chain, Vec2 amount) {
  std::vector<ScrollPart> parts;
  Vec2 remaining = amount;
  for (const HitTarget* target : chain) {
    if (remaining.x == 0 && remaining.y == 0) break;
    Vec2 part = remaining;
    if (target->is_scroll_area()) {
      part = {take(remaining.x, target->offset.x, target->max_offset.x),
              take(remaining.y, target->offset.y, target->max_offset.y)};
    }
    if (part.x == 0 && part.y == 0) continue;
    parts.push_back({target->id, part});
    remaining -= part;
  }
  return parts;
}

}  // namespace tovu_ui::interaction
