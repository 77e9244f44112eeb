#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovu_ui/id_scope.h"

namespace tovu_ui::frame {

// A node's id and the first node of its pass with that id (itself when it is the first).
struct NodeId {
  Id id;
  NodeIndex first = 0;
};

// Which node first used each id in a pass, and the ids used more than once.
//
// Clearing keeps the table and per-node list of an earlier pass. A pass that registers the same
// ids in the same order, as most do, reads its answers from that list instead of probing the
// table; the first id that differs puts the table back to what was registered so far and the
// plain way goes on from there. Either way the table answers as if every id had been probed.
class IdRegistry {
 public:
  // True when the id is new (the node is recorded). False when it was taken; then, with
  // `record_repeat`, the id is listed among the repeats once.
  bool register_id(Id id, NodeIndex node, bool record_repeat) {
    // The common case inline: the id the earlier pass had at this very node.
    if (matching_ && node == matched_ && matched_ < in_order_.size() &&
        in_order_[matched_].id == id) {
      const NodeIndex first = in_order_[matched_].first;
      ++matched_;
      if (first == node) {
        ++fresh_;
        return true;
      }
      if (record_repeat) note_repeat(id, first);
      return false;
    }
    return register_slowly(id, node, record_repeat);
  }

  // A hint, given when the next node's id is known, about what registering it will read: the
  // earlier pass's entry while matching, the id's table slot after. Reads and changes nothing.
  __attribute__((always_inline)) void prefetch(Id id) const {
    if (matching_) {
      if (matched_ < in_order_.size()) __builtin_prefetch(in_order_.data() + matched_);
    } else {
      nodes_.prefetch(id);
    }
  }

  const std::vector<Id>& repeated() const { return repeated_; }
  // The first node registered with the id, or null.
  const NodeIndex* find(Id id) const {
    const NodeIndex* i = nodes_.find(id);
    // An id first used at or past the matched nodes is the earlier pass's alone.
    if (i && matching_ && *i >= matched_) return nullptr;
    return i;
  }
  const IdTable<NodeIndex>& nodes() const {
    settle();
    return nodes_;
  }
  // Per node in order, what registering it answered; complete only when nodes 0, 1, 2 ... were
  // each registered once, in order (as appending does).
  const std::vector<NodeId>& in_order() const {
    settle();
    return in_order_;
  }
  bool covers(std::size_t node_count) const {
    return ordered_ && (matching_ ? matched_ : in_order_.size()) == node_count;
  }
  // Swaps the table and the per-node list with the given ones, then starts empty: a retained
  // frame takes what the pass built instead of building it again. The ones given must be an
  // earlier pass's, complete and in order (as a retained frame's are); the next pass matches
  // against them.
  void hand_over(IdTable<NodeIndex>& nodes, std::vector<NodeId>& in_order);
  void clear();

 private:
  bool register_slowly(Id id, NodeIndex node, bool record_repeat);
  // Lists the id, first used at node `first`, among the repeats unless it is already.
  void note_repeat(Id id, NodeIndex first) {
    if (first < listed_.size() && listed_[first]) return;
    list_repeat(id, first);
  }
  void list_repeat(Id id, NodeIndex first);
  // Leaves matching: the table and list hold exactly what was registered.
  void settle() const;

  std::vector<Id> repeated_;
  // Per node, whether the id first used there is listed among the repeats; an id has one first
  // node in a pass, so a repeat is found listed without searching the list.
  std::vector<std::uint8_t> listed_;
  std::vector<NodeIndex> listed_firsts_;  // the nodes marked, to unmark them
  // Mutable for settling, which changes nothing a reader sees.
  mutable IdTable<NodeIndex> nodes_;
  mutable std::vector<NodeId> in_order_;
  // While matching, the table and list are an earlier pass's and its first `matched_` nodes
  // are this pass's; `fresh_` of them were first uses.
  mutable bool matching_ = false;
  std::size_t matched_ = 0;
  std::size_t fresh_ = 0;
  bool ordered_ = true;
};

}  // namespace tovu_ui::frame
