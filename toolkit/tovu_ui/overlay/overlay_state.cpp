#include "tovu_ui/overlay/overlay_state.h"

#include <algorithm>

namespace tovu_ui::overlay {

void OverlayState::dismiss_with_children(Id id) {
  if (std::find(dismissed.begin(), dismissed.end(), id) != dismissed.end()) return;
  dismissed.push_back(id);
  for (Id child : children_of(records, id)) dismiss_with_children(child);
}

std::vector<Id> anchors_gone(const std::vector<OverlayRecord>& records, const IdPresent& present) {
  std::vector<Id> out;
  for (const OverlayRecord& r : records) {
    if (r.anchor && !present(*r.anchor)) out.push_back(r.id);
  }
  return out;
}

std::vector<Id> closed_by_focus_loss(const std::vector<OverlayRecord>& records) {
  std::vector<Id> out;
  for (const OverlayRecord& r : records) {
    if (!r.modal && r.dismiss_on_outside_press) out.push_back(r.id);
  }
  return out;
}

std::vector<Id> children_of(const std::vector<OverlayRecord>& records, Id parent) {
  std::vector<Id> out;
  for (const OverlayRecord& r : records) {
    if (r.parent == parent) out.push_back(r.id);
  }
  return out;
}

}  // namespace tovu_ui::overlay
