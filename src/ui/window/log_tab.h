#pragma once

// The activity log in place of the instance view.

#include <cstdint>

#include "app/app.h"
#include "tovu_ui/ui/ui.h"

namespace orvik::ui::window::log_tab {

// The content of the log tab's column. The list scrolls to the newest line when the log's
// change counter moved since `seen`; otherwise it stays where the user left it.
void show(const tovu_ui::ui::Ui& ui, const app::App& app, std::uint64_t seen);

}  // namespace orvik::ui::window::log_tab
