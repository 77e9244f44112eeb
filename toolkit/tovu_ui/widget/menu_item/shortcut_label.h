#pragma once

#include <string>

#include "tovu_ui/interaction/interaction_state.h"

namespace tovu_ui::widget::menu_item {

using interaction::Shortcut;

// The text a menu shows for a shortcut, modifiers first ("Ctrl+Shift+S"). The shell reports
// Control as Command, so both read "Ctrl+", written once.
std::string shortcut_label(const Shortcut& shortcut);

}  // namespace tovu_ui::widget::menu_item
