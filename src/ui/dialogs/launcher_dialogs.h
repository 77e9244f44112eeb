#pragma once

// The small dialogs about the launcher itself: Settings, Wine setup, the move to ~/.local/bin
// and Update.

#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/messages.h"
#include "tovu_ui/ui/ui.h"
#include "ui/dialogs/dialog.h"
#include "update/version.h"

namespace orvik::ui::dialogs {

// "Orvik update (0.1.1 -> 0.2.0)": the running version, then the offered one.
std::string update_title(const update::Version& offered);
// Why Update can't run now, worded as the controller refuses; none when it can.
std::optional<std::string> update_blocker(const app::App& app);

void show_settings(const tovu_ui::ui::Ui& ui, bool& open, const app::App& app,
                   std::vector<app::Action>& actions);
void show_wine_setup(const tovu_ui::ui::Ui& ui, bool& open, const WineSetup& dialog,
                     const app::App& app, std::vector<app::Action>& actions);
void show_move(const tovu_ui::ui::Ui& ui, bool& open, const MoveToApplications& dialog,
               std::vector<app::Action>& actions);
void show_update(const tovu_ui::ui::Ui& ui, bool& open, const Update& dialog, const app::App& app,
                 std::vector<app::Action>& actions);

}  // namespace orvik::ui::dialogs
