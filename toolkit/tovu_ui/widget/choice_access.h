#pragma once

#include <optional>

#include "tovu_ui/access/access_node.h"

namespace tovu_ui::widget {

// Accessibility roles of the choice widgets that the access layer does not name.
namespace choice_roles {
inline constexpr access::AccessRole kToggleButton = static_cast<access::AccessRole>(6);
inline constexpr access::AccessRole kToggle = static_cast<access::AccessRole>(7);
inline constexpr access::AccessRole kComboBox = static_cast<access::AccessRole>(18);
inline constexpr access::AccessRole kRadioGroup = static_cast<access::AccessRole>(19);
inline constexpr access::AccessRole kRadio = static_cast<access::AccessRole>(20);
}  // namespace choice_roles

// The toggled state rides in the first of the optional states the access record carries along.
inline std::optional<bool>& toggled_state(access::AccessNode& node) {
  return node.other_optional_states[0];
}

}  // namespace tovu_ui::widget
