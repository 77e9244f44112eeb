#pragma once

#include <span>
#include <vector>

#include "tovu_ui/overlay/overlay_state.h"

namespace tovu_ui::overlay {

// Floating-root ids, bottom to top.
struct FloatingOrder {
  std::vector<Id> ids;

  // A press hit the node whose id and ancestors' ids are `hit_chain` (hit node first): the
  // top-most floating root on that chain moves to the top. A press outside every floating root
  // leaves the order alone.
  void raise_hit(std::span<const Id> hit_chain);
  // Keeps only the ids that are nodes of the finished frame, in order.
  void end_frame(const IdPresent& present);
};

}  // namespace tovu_ui::overlay
