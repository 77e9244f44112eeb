/*
 * Works out which open overlays should close. Presses and Escape search the records from the back,
 * which is the top, and list ids in dismissed; the records themselves stay as they are. The free
 * functions only select ids, and children_of also drives the recursion of a dismissal.
 */
#include "tovu_ui/overlay/overlay_state.h"

#include <algorithm>

namespace tovu_ui::overlay {

void OverlayState::dismiss_with_children(Id id) {
  // This check also ends the recursion when parent links form a cycle. An id already listed
  // returns at once, without visiting its children again.
  if (std::find(dismissed.begin(), dismissed.end(), id) != dismissed.end()) return;
  dismissed.push_back(id);
  for (Id child : children_of(records, id)) dismiss_with_children(child);
}

const OverlayRecord* OverlayState::record_of(Id id) const {
  for (const OverlayRecord& r : records) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

void OverlayState::press_at(std::span<const Id> hit_chain) {
  const OverlayRecord* current = nullptr;
  for (auto r = records.rbegin(); r != records.rend(); ++r) {
    if (r->modal) return;
    if (r->dismiss_on_outside_press) {
      current = &*r;
      break;
    }
  }
  // Parent links come from the widgets: a cycle among them must not loop.
  for (std::size_t step = 0; current && step < records.size(); ++step) {
    if (press_belongs_to(*current, hit_chain)) return;
    // With submenu B opened from menu A, a press inside A dismisses B, then stops at A because the
    // press belongs to it. A press outside both dismisses B, then A.
    dismiss_with_children(current->id);
    if (!current->parent) return;
    current = record_of(*current->parent);
    if (!current || current->modal || !current->dismiss_on_outside_press) return;
  }
}

bool OverlayState::press_belongs_to(const OverlayRecord& record,
                                    std::span<const Id> hit_chain) const {
  return belongs(record, hit_chain, 0);
}

bool OverlayState::belongs(const OverlayRecord& record, std::span<const Id> hit_chain,
                           std::size_t depth) const {
  // The depth limit ends the descent when records are each other's parents.
  if (hit_chain.empty() || depth > records.size()) return false;
  // Only the hit node itself is compared with the anchor, while the overlay may be anywhere on the
  // chain.
  if (record.anchor == hit_chain.front()) return true;
  if (std::find(hit_chain.begin(), hit_chain.end(), record.id) != hit_chain.end()) return true;
  for (const OverlayRecord& child : records) {
    if (child.parent == record.id && belongs(child, hit_chain, depth + 1)) return true;
  }
  return false;
}

bool OverlayState::escape_pressed() {
  for (auto r = records.rbegin(); r != records.rend(); ++r) {
    if (!r->modal && !r->close_on_escape) continue;
    if (r->close_on_escape) dismiss_with_children(r->id);
    // A modal that does not close on Escape still takes the key, so nothing below it closes.
    return true;
  }
  return false;
}

void OverlayState::remember_focus(Id overlay, std::optional<Id> focused) {
  // Erasing first keeps at most one pair per overlay.
  std::erase_if(focus_before, [&](const auto& pair) { return pair.first == overlay; });
  if (focused) focus_before.emplace_back(overlay, *focused);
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
