/*
 * Shares out a space among items in rounds: the direction, growing or shrinking, is chosen once
 * from the clamped bases, then open items are sized, clamped and partly frozen until the limits
 * hold.
 */
#include "tovu_ui/layout/compute/flex_item.h"

#include <algorithm>

namespace tovu_ui::layout {

void distribute(std::span<FlexItem> items, float space) {
  if (items.empty()) return;
  float total = 0;
  for (const FlexItem& it : items) total += it.clamped_basis();
  const bool grow = space > total;

  for (FlexItem& it : items) {
    const float c = it.clamped_basis();
    it.size = c;
    // An item already cut by its maximum cannot grow, and one already raised to its minimum cannot
    // shrink, so both start frozen.
    it.frozen = grow ? (it.weight <= 0 || c < it.basis) : (!it.shrinkable || c > it.basis);
  }

  for (;;) {
    float frozen_sum = 0;
    for (const FlexItem& it : items) {
      if (it.frozen) frozen_sum += it.size;
    }
    if (grow) {
      float weights = 0, bases = 0;
      for (const FlexItem& it : items) {
        if (it.frozen) continue;
        weights += it.weight;
        bases += it.basis;
      }
      if (weights <= 0) return;
      const float free = space - frozen_sum - bases;
      for (FlexItem& it : items) {
        if (!it.frozen) it.size = it.basis + it.weight * free / weights;
      }
    } else {
      // Shrinking takes from each item in proportion to its room above its minimum.
      float room = 0, bases = 0;
      for (const FlexItem& it : items) {
        if (it.frozen) continue;
        const float c = it.clamped_basis();
        room += c - it.min;
        bases += c;
      }
      if (room <= 0) return;
      const float over = std::max(frozen_sum + bases - space, 0.0f);
      for (FlexItem& it : items) {
        if (it.frozen) continue;
        const float c = it.clamped_basis();
        // With 100 (minimum 40) and 60 (minimum 30) in a space of 130, the 30 over is split 20 to
        // 10, giving 80 and 50.
        it.size = c - (c - it.min) * over / room;
      }
    }

    float violation = 0;
    for (FlexItem& it : items) {
      if (it.frozen) continue;
      const float clamped = std::min(std::max(it.size, it.min), it.max);
      violation += clamped - it.size;
      it.size = clamped;
    }
    if (violation == 0) return;
    bool froze = false;
    for (FlexItem& it : items) {
      if (it.frozen) continue;
      // Only the side that dominates freezes; the other items are sized again with the space this
      // changes.
      if (violation > 0 ? it.size == it.min : it.size == it.max) {
        it.frozen = true;
        froze = true;
      }
    }
    // Going on needs a newly frozen item, which bounds the number of rounds.
    if (!froze) return;
  }
}

}  // namespace tovu_ui::layout
