#pragma once

#include <optional>

#include "tovu_core/input/key.h"
#include "tovu_ui/text_edit/edit_command.h"

namespace tovu_ui::text_edit::keymap {

// What a key press does in a text field, as Linux users expect it; none for keys the field
// leaves alone. The command flag is Ctrl (the shell reports Control so); the control flag, which
// carries Super, and Alt are never read.
std::optional<KeyAction> key_action(tovu_core::input::Key key,
                                    tovu_core::input::Modifiers modifiers, bool multiline);

}  // namespace tovu_ui::text_edit::keymap
