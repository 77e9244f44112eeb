/*
 * Keeps floating ids in stacking order, with the last one on top.
 */
#include "tovu_ui/overlay/floating_order.h"

#include <algorithm>

namespace tovu_ui::overlay {

void FloatingOrder::raise_hit(std::span<const Id> hit_chain) {
  if (hit_chain.empty()) return;
  // Searched from the back: with ids [A, B, C] and both A and B on the chain, only B moves, giving
  // [A, C, B].
  for (std::size_t i = ids.size(); i-- > 0;) {
    if (std::find(hit_chain.begin(), hit_chain.end(), ids[i]) == hit_chain.end()) continue;
    Id raised = ids[i];
    ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(i));
    ids.push_back(raised);
    return;
  }
}

void FloatingOrder::end_frame(const IdPresent& present) {
  std::erase_if(ids, [&](Id id) { return !present(id); });
}

}  // namespace tovu_ui::overlay
