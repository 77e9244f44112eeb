#include "ui/dialogs/steam_sign_in.h"

namespace orvik::ui::dialogs::steam_sign_in {

void show_sign_in(const tovu_ui::ui::Ui&, const std::string&, std::string&, std::string&,
                  std::vector<app::Action>&) {}

void qr_dialog(const tovu_ui::ui::Ui&, const app::App&, std::vector<app::Action>&) {}

void prompt_dialog(const tovu_ui::ui::Ui&, const app::App&, std::string&,
                   std::vector<app::Action>&) {}

}  // namespace orvik::ui::dialogs::steam_sign_in
