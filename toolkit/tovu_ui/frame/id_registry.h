#pragma once

#include <cstddef>
#include <vector>

#include "tovu_ui/id_scope.h"

namespace tovu_ui::frame {

// A node's id and the first node of its pass with that id (itself when it is the first).
struct NodeId {
  Id id;
  NodeIndex first = 0;
};

// Which node first used each id in a pass, and the ids used more than once.
class IdRegistry {
 public:
  // True when the id is new (the node is recorded). False when it was taken; then, with
  // `record_repeat`, the id is listed among the repeats once.
  bool register_id(Id id, NodeIndex node, bool record_repeat);

  const std::vector<Id>& repeated() const { return repeated_; }
  const IdTable<NodeIndex>& nodes() const { return nodes_; }
  // Per node in order, what registering it answered; complete only when nodes 0, 1, 2 ... were
  // each registered once, in order (as appending does).
  const std::vector<NodeId>& in_order() const { return in_order_; }
  bool covers(std::size_t node_count) const { return ordered_ && in_order_.size() == node_count; }
  // Swaps the table and the per-node list with the given ones, then starts empty: a retained
  // frame takes what the pass built instead of building it again.
  void hand_over(IdTable<NodeIndex>& nodes, std::vector<NodeId>& in_order);
  void clear() {
    repeated_.clear();
    nodes_.clear();
    in_order_.clear();
    ordered_ = true;
  }

 private:
  std::vector<Id> repeated_;
  IdTable<NodeIndex> nodes_;
  std::vector<NodeId> in_order_;
  bool ordered_ = true;
};

}  // namespace tovu_ui::frame
