#include "tovu_ui/frame/id_registry.h"

#include <algorithm>

namespace tovu_ui::frame {

bool IdRegistry::register_id(Id id, NodeIndex node, bool record_repeat) {
  if (nodes_.try_emplace(id, node).second) return true;
  if (record_repeat && std::find(repeated_.begin(), repeated_.end(), id) == repeated_.end()) {
    repeated_.push_back(id);
  }
  return false;
}

}  // namespace tovu_ui::frame
