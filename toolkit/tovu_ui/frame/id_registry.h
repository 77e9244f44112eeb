#pragma once

#include <vector>

#include "tovu_ui/id_scope.h"

namespace tovu_ui::frame {

// Which node first used each id in a pass, and the ids used more than once.
class IdRegistry {
 public:
  // True when the id is new (the node is recorded). False when it was taken; then, with
  // `record_repeat`, the id is listed among the repeats once.
  bool register_id(Id id, NodeIndex node, bool record_repeat);

  const std::vector<Id>& repeated() const { return repeated_; }
  const IdTable<NodeIndex>& nodes() const { return nodes_; }
  void clear() {
    repeated_.clear();
    nodes_.clear();
  }

 private:
  std::vector<Id> repeated_;
  IdTable<NodeIndex> nodes_;
};

}  // namespace tovu_ui::frame
