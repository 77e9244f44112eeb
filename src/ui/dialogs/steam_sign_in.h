#pragma once

// The modals that answer DepotDownloader's sign-in questions while a download runs.

#include <string>
#include <vector>

#include "app/app.h"
#include "app/messages.h"
#include "tovu_ui/ui/ui.h"

namespace orvik::ui::dialogs::steam_sign_in {

void qr_dialog(const tovu_ui::ui::Ui& ui, const app::App& app, std::vector<app::Action>& actions);
void prompt_dialog(const tovu_ui::ui::Ui& ui, const app::App& app, std::string& answer,
                   std::vector<app::Action>& actions);

}  // namespace orvik::ui::dialogs::steam_sign_in
