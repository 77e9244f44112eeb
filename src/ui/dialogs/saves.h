#pragma once

// The Save backups dialog: one instance's automatic save backups, newest first, each with a
// Restore button.

#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/messages.h"
#include "tovu_ui/ui/ui.h"

namespace orvik::ui::dialogs::saves {

std::string backups_title(std::string_view name);

void show_backups(const tovu_ui::ui::Ui& ui, const app::App& app, bool& open,
                  const std::string& name, std::vector<app::Action>& actions);

}  // namespace orvik::ui::dialogs::saves
