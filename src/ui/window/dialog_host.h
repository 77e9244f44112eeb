#pragma once

// Shows the open dialog, once per pass.

#include "tovu_ui/ui/ui.h"

namespace orvik::ui::window {
struct Window;
}

namespace orvik::ui::window::dialog_host {

void show(tovu_ui::ui::Ui& ui, Window& window);

}  // namespace orvik::ui::window::dialog_host
