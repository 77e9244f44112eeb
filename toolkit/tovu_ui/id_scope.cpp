#include "tovu_ui/id_scope.h"

namespace tovu_ui {

Id ImplicitIdCounters::count(NodeIndex parent, Id id) {
  std::uint32_t& n = counts_[Key{parent, id}];
  std::uint32_t seen = n;
  n = seen + 1;  // wraps after 2^32 repeats, as u32 arithmetic does
  return seen == 0 ? id : repeated_id(id, seen);
}

}  // namespace tovu_ui
