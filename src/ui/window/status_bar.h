#pragma once

// The bottom strip: what the launcher is busy with, and the remembered Steam user.

#include <string>

#include "app/app.h"
#include "tovu_ui/ui/ui.h"

namespace orvik::ui::window {
struct Window;
}

namespace orvik::ui::window::status_bar {

// The content of the status bar's row.
void show(const tovu_ui::ui::Ui& ui, Window& window);
// "{} instances" (or "1 instance"), with " - Playing {}" while a game runs.
std::string summary(const app::App& app);

}  // namespace orvik::ui::window::status_bar
