#pragma once

// The right pane: the selected instance, its files, save and mods.

#include "tovu_ui/ui/ui.h"

namespace orvik::ui::window {
struct Window;
}

namespace orvik::ui::window::details {

void show(const tovu_ui::ui::Ui& ui, Window& window);

}  // namespace orvik::ui::window::details
