#include "tovu_ui/frame/id_registry.h"

#include <utility>

namespace tovu_ui::frame {

bool IdRegistry::register_slowly(Id id, NodeIndex node, bool record_repeat) {
  settle();
  const auto [first, fresh] = nodes_.try_emplace(id, node);
  if (ordered_ && node == in_order_.size()) {
    in_order_.push_back({id, *first});
  } else {
    ordered_ = false;
  }
  if (fresh) return true;
  if (record_repeat) note_repeat(id, *first);
  return false;
}

void IdRegistry::list_repeat(Id id, NodeIndex first) {
  if (first >= listed_.size()) listed_.resize(first + std::size_t{1});
  listed_[first] = 1;
  listed_firsts_.push_back(first);
  repeated_.push_back(id);
}

void IdRegistry::settle() const {
  if (!matching_) return;
  matching_ = false;
  // Every node of the earlier pass matched, and its table holds as many ids as were first used:
  // the table is this pass's already.
  if (matched_ == in_order_.size() && fresh_ == nodes_.size()) return;
  in_order_.resize(matched_);
  nodes_.clear();
  for (std::size_t i = 0; i < in_order_.size(); ++i) {
    nodes_.try_emplace(in_order_[i].id, static_cast<NodeIndex>(i));
  }
}

void IdRegistry::clear() {
  repeated_.clear();
  for (NodeIndex first : listed_firsts_) listed_[first] = 0;
  listed_firsts_.clear();
  // A table and list built in order, or matched so far, describe a whole earlier pass.
  matching_ = ordered_;
  if (!ordered_) {
    nodes_.clear();
    in_order_.clear();
  }
  matched_ = 0;
  fresh_ = 0;
  ordered_ = true;
}

void IdRegistry::hand_over(IdTable<NodeIndex>& nodes, std::vector<NodeId>& in_order) {
  settle();
  std::swap(nodes_, nodes);
  in_order_.swap(in_order);
  ordered_ = true;
  clear();
}

}  // namespace tovu_ui::frame
