#pragma once

#include <optional>

#include "tovu_core/input/key.h"
#include "tovu_ui/text_edit/edit_command.h"

namespace tovu_ui::text_edit::keymap {

// What a key press does in a text field; none for keys the field leaves alone. The control flag
// is never read: the shell reports the platform's shortcut key as command.
std::optional<KeyAction> key_action(tovu_core::input::Key key,
                                    tovu_core::input::Modifiers modifiers, bool multiline);

}  // namespace tovu_ui::text_edit::keymap
