#include "tovu_ui/access/access_node.h"

#include <algorithm>

namespace tovu_ui::access {

bool slice_contains(const Action& action, std::span<const Action> list) {
  return std::find(list.begin(), list.end(), action) != list.end();
}

void add_once(std::vector<Action>& list, Action action) {
  if (!slice_contains(action, list)) list.push_back(std::move(action));
}

void mark_expandable(AccessNode& node, bool expanded) {
  node.expanded = expanded;
  add_once(node.actions, actions::Expand{});
  add_once(node.actions, actions::Collapse{});
}

}  // namespace tovu_ui::access
