/*
 * Grows a node's action list from inline slots into a vector, and adds actions without repeats.
 */
#include "tovu_ui/access/access_node.h"

#include <algorithm>

namespace tovu_ui::access {

bool slice_contains(const Action& action, std::span<const Action> list) {
  return std::find(list.begin(), list.end(), action) != list.end();
}

void ActionList::push_back(Action action) {
  if (size_ < kInline) {
    std::construct_at(inline_ + size_, std::move(action));
  } else {
    // The fourth action moves the three inline ones out first: from size 4 on, data() reads only
    // the vector.
    if (size_ == kInline) {
      spilled_.reserve(kInline * 2);
      for (Action& a : inline_) spilled_.push_back(std::move(a));
      std::destroy_n(inline_, kInline);
    }
    spilled_.push_back(std::move(action));
  }
  ++size_;
}

void ActionList::assign(std::span<const Action> list) {
  // Ends the old actions first, so `list` must not view this list's own.
  clear();
  for (const Action& a : list) push_back(a);
}

void add_once(ActionList& list, Action action) {
  // A SetNumber of NaN equals nothing, so it is appended every time.
  if (!slice_contains(action, list)) list.push_back(std::move(action));
}

void mark_expandable(AccessNode& node, bool expanded) {
  node.expanded = expanded;
  add_once(node.actions, actions::Expand{});
  add_once(node.actions, actions::Collapse{});
}

}  // namespace tovu_ui::access
