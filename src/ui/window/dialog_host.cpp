#include "ui/window/dialog_host.h"

#include <utility>

#include "common/overloaded.h"
#include "tovu_ui/widget/modal.h"
#include "tovu_ui/widget/state_view.h"
#include "ui/dialogs/add_existing.h"
#include "ui/dialogs/dialog_modal.h"
#include "ui/dialogs/instance_dialogs.h"
#include "ui/dialogs/launcher_dialogs.h"
#include "ui/dialogs/saves.h"
#include "ui/dialogs/steam_sign_in.h"
#include "ui/window/window.h"

namespace orvik::ui::window::dialog_host {

using namespace orvik::ui::dialogs;
using tovu_ui::ui::Ui;

namespace {

// A dismissal not yet taken would be taken by the panel it names when that panel is settled.
bool dismissals_waiting(const Ui& ui) {
  return tovu_ui::widget::read_state(ui.context, "the dialogs", [](tovu_ui::widget::StateView s) {
    return s.dismissals_waiting();
  });
}

}  // namespace

void show(Ui& ui, Window& window) {
  std::optional<Dialog> dialog = std::exchange(window.dialog, std::nullopt);
  if (!dialog) {
    // Settled once with nothing shown since, every kind's panel already knows it is closed:
    // telling it again would change nothing.
    if (window.dialogs_settled && !dismissals_waiting(ui)) return;
    settle_closed(ui, static_cast<const decltype(Dialog::value)*>(nullptr));
    window.dialogs_settled = true;
    return;
  }
  window.dialogs_settled = false;
  // The modal's open flag for this frame: Escape, the scrim and the close buttons clear it.
  bool open = true;
  const app::App& app = window.app;
  std::vector<app::Action>& actions = window.actions;
  std::visit(
      common::Overloaded{
          [&](NewInstance& d) { show_new_instance(ui, open, d, app, actions, window.selected); },
          [&](Rename& d) { show_rename(ui, open, d, actions); },
          [&](const Delete& d) { show_delete(ui, open, d, actions); },
          [&](const WineSetup& d) { show_wine_setup(ui, open, d, app, actions); },
          [&](const Settings&) { show_settings(ui, open, app, actions); },
          [&](const SaveBackups& d) { saves::show_backups(ui, app, open, d.name, actions); },
          [&](AddExisting& d) {
            add_existing::show(ui, open, d, app, window.app.recognition, actions);
          },
          [&](GeodeBrowse& d) {
            mods::show_browser(d.index, dialog_modal<GeodeBrowse>(ui, open), app, actions);
          },
          [&](const MoveToApplications& d) { show_move(ui, open, d, actions); },
          [&](SteamSignIn& d) {
            dialog_modal<SteamSignIn>(ui, open)
                .with_title("Sign in to Steam")
                .with_style(fixed_width(kFormWidth))
                .show([&](Ui& inner) {
                  steam_sign_in::show_sign_in(inner, d.name, d.user, d.password, actions);
                });
          },
          [&](const Update& d) { show_update(ui, open, d, app, actions); },
      },
      dialog->value);
  settle_closed(ui, &dialog->value);
  // Closed, or replaced by a dialog opened during this frame: the newer one wins.
  if (open && !window.dialog) window.dialog = std::move(dialog);
}

}  // namespace orvik::ui::window::dialog_host
