#pragma once

#include <algorithm>
#include <span>

#include "tovu_ui/layout/node.h"

namespace tovu_ui::layout {

// One of a run of lengths sharing a space: an item on a line's main axis, or a grid track.
struct FlexItem {
  NodeId node = 0;  // 0 for grid tracks
  float basis = 0;
  float min = 0;
  float max = 0;  // at least min; +infinity when unbounded
  float weight = 0;
  float size = 0;
  bool shrinkable = false;
  bool frozen = false;

  float clamped_basis() const { return std::min(std::max(basis, min), max); }
};

// Sets every item's size so the run fills `space`: grows by weight, shrinks by each item's room
// above its minimum, freezing items that hit a limit until none does (the CSS flexible-length
// loop, apart from how shrinking is shared).
void distribute(std::span<FlexItem> items, float space);

}  // namespace tovu_ui::layout
