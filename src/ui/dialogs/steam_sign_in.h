#pragma once

// The modals that answer DepotDownloader's sign-in questions while a download runs.

#include <string>
#include <vector>

#include "app/app.h"
#include "app/messages.h"
#include "tovu_ui/ui/ui.h"

namespace orvik::ui::dialogs::steam_sign_in {

// The body of the sign-in modal; the dialog dispatch opens the modal around it. A press that
// starts the download closes the overlay.
void show_sign_in(const tovu_ui::ui::Ui& ui, const std::string& name, std::string& user,
                  std::string& password, std::vector<app::Action>& actions);

void qr_dialog(const tovu_ui::ui::Ui& ui, const app::App& app, std::vector<app::Action>& actions);
void prompt_dialog(const tovu_ui::ui::Ui& ui, const app::App& app, std::string& answer,
                   std::vector<app::Action>& actions);

}  // namespace orvik::ui::dialogs::steam_sign_in
