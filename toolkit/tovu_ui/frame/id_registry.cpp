#include "tovu_ui/frame/id_registry.h"

#include <algorithm>
#include <utility>

namespace tovu_ui::frame {

bool IdRegistry::register_id(Id id, NodeIndex node, bool record_repeat) {
  const auto [first, fresh] = nodes_.try_emplace(id, node);
  if (ordered_ && node == in_order_.size()) {
    in_order_.push_back({id, *first});
  } else {
    ordered_ = false;
  }
  if (fresh) return true;
  if (record_repeat && std::find(repeated_.begin(), repeated_.end(), id) == repeated_.end()) {
    repeated_.push_back(id);
  }
  return false;
}

void IdRegistry::hand_over(IdTable<NodeIndex>& nodes, std::vector<NodeId>& in_order) {
  std::swap(nodes_, nodes);
  in_order_.swap(in_order);
  nodes_.clear();
  in_order_.clear();
  ordered_ = true;
}

}  // namespace tovu_ui::frame
