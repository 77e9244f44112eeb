#include "tovu_ui/id_scope.h"

namespace tovu_ui {

Id ImplicitIdCounters::count_afresh(NodeIndex parent, Id id) {
  if (replaying_) {
    // A question the previous pass did not ask here: the table learns this pass's questions.
    replaying_ = false;
    for (std::size_t i = 0; i < asked_now_; ++i) {
      ++counts_[Key{asked_[i].parent, asked_[i].id}];
    }
  }
  std::uint32_t& n = counts_[Key{parent, id}];
  std::uint32_t seen = n;
  n = seen + 1;  // wraps after 2^32 repeats, as u32 arithmetic does
  if (asked_now_ < asked_.size()) {
    asked_[asked_now_] = {id, parent, seen};
  } else {
    asked_.push_back({id, parent, seen});
  }
  ++asked_now_;
  return seen == 0 ? id : repeated_id(id, seen);
}

void ImplicitIdCounters::clear() {
  // What this pass asked is what the next is expected to ask.
  asked_.resize(asked_now_);
  asked_now_ = 0;
  replaying_ = true;
  counts_.clear();
}

}  // namespace tovu_ui
