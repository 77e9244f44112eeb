#pragma once

#include <optional>

#include "tovu_ui/access/access_node.h"

namespace tovu_ui::widget {

// The toggled state rides in the first of the optional states the access record carries along.
inline std::optional<bool>& toggled_state(access::AccessNode& node) {
  return node.other_optional_states[0];
}

}  // namespace tovu_ui::widget
