#pragma once

#include <optional>

#include "tovu_ui/widget/menu.h"
#include "tovu_ui/widget/menu/keys.h"

namespace tovu_ui::widget::menu::panel {

// Builds one open menu level: hover timing, keys, then the items.
void run(Ui& panel, const KeysContext& keys, MenuContent& content);

// The node under the pointer; none while hovering is suppressed.
std::optional<Id> hovered_item(const Ui& ui);
keys::MenuKeys read_keys(const Ui& ui);
// The frame's key step, decided once per frame and applied then.
keys::MenuStep decide_keys(const Ui& ui, Id menu, const KeysContext& context);
void consume_menu_keys(const Ui& ui, const keys::MenuKeys& keys);

}  // namespace tovu_ui::widget::menu::panel
