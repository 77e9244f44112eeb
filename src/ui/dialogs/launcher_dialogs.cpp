#include "ui/dialogs/launcher_dialogs.h"

#include <fmt/format.h>

#include "app/frame.h"
#include "launch/wine/distribution.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/modal.h"
#include "tovu_ui/widget/segmented.h"
#include "tovu_ui/widget/tooltip.h"
#include "ui/dialogs/dialog_modal.h"
#include "ui/dialogs/option_text.h"
#include "ui/form.h"

namespace orvik::ui::dialogs {

using tovu_ui::ui::Ui;

std::string update_title(const update::Version& offered) {
  return fmt::format("Orvik update ({} -> {})", update::current_version().fmt(), offered.fmt());
}

std::optional<std::string> update_blocker(const app::App& app) {
  if (std::optional<app::Notice> refusal = app::update_refusal(app)) return refusal->text;
  return std::nullopt;
}

void show_settings(const Ui& ui, bool& open, const app::App& app,
                   std::vector<app::Action>& actions) {
  dialog_modal<Settings>(ui, open)
      .with_title("Settings")
      .with_style(fixed_width(kFormWidth))
      .show([&](Ui& inner) {
        // The controller's setting changes only when the action runs, after the frame.
        NewInstanceSave choice = app.settings.new_instance_save;
        form::show_form(inner, [&](Ui& grid) {
          form::field_label(grid, "New instances");
          grid.segmented(choice,
                         {NewInstanceSave::Link, NewInstanceSave::Own, NewInstanceSave::Ask})
              .labels({"Main save", "Per-instance", "Ask"})
              .name("New instances")
              .show();
          grid.label("");
          grid.label("A linked instance plays with your main GD save").muted();
        });
        if (choice != app.settings.new_instance_save) {
          actions.push_back(app::Action{app::Action::SetNewInstanceSave{choice}});
        }
        form::button_row(inner, [&](Ui& row) {
          if (row.button("Done").primary().clicked()) row.close_overlay();
        });
      });
}

void show_wine_setup(const Ui& ui, bool& open, const WineSetup& dialog,
                     std::vector<app::Action>& actions) {
  dialog_modal<WineSetup>(ui, open)
      .with_title("Set up old versions")
      .with_style(fixed_width(kFormWidth))
      .show([&](Ui& inner) {
        inner.label("On macOS, pre-2.2 versions run through Wine. Setup includes:");
        inner.label(fmt::format("1. Downloading Wine {} (215 MB)", launch::wine::kWineVersion));
        inner.label("2. Installing Steam for Windows inside Wine");
        inner.label("3. Opening it for you to sign in");
        inner.label("Takes ~3 GB of storage in the Orvik folder.").muted();
        form::button_row(inner, [&](Ui& row) {
          if (row.button("Cancel").clicked()) row.close_overlay();
          if (!row.button("Set up").primary().clicked()) return;
          if (auto name = instances::InstanceName::from_str(dialog.name)) {
            actions.push_back(app::Action{app::Action::Play{*name}});
          }
          row.close_overlay();
        });
      });
}

void show_move(const Ui& ui, bool& open, std::vector<app::Action>& actions) {
  dialog_modal<MoveToApplications>(ui, open)
      .with_title("Move Orvik to Applications?")
      .with_style(fixed_width(kFormWidth))
      .show([&](Ui& inner) {
        inner.label("Orvik can't update itself while it runs from Downloads or the disk image.");
        inner.label("Orvik reopens from Applications after the move.").muted();
        form::button_row(inner, [&](Ui& row) {
          if (row.button("Don't ask again").clicked()) {
            actions.push_back(app::Action{app::Action::StayOutsideApplications{}});
            row.close_overlay();
          }
          if (row.button("Not now").clicked()) row.close_overlay();
          if (row.button("Move").primary().clicked()) {
            actions.push_back(app::Action{app::Action::MoveToApplications{}});
            row.close_overlay();
          }
        });
      });
}

void show_update(const Ui& ui, bool& open, const Update& dialog, const app::App& app,
                 std::vector<app::Action>& actions) {
  const std::optional<std::string> blocker = update_blocker(app);
  dialog_modal<Update>(ui, open)
      .with_title(update_title(dialog.version))
      .with_style(fixed_width(kFormWidth))
      .show([&](Ui& inner) {
        inner.label("Orvik restarts after updating.").muted();
        form::button_row(inner, [&](Ui& row) {
          if (row.button("Not now").clicked()) row.close_overlay();
          tovu_ui::Response update = row.button("Update").primary().enabled(!blocker).show();
          row.tooltip_for(update, blocker.value_or("Download and install the update"));
          if (!update.clicked) return;
          actions.push_back(app::Action{app::Action::InstallUpdate{}});
          row.close_overlay();
        });
      });
}

}  // namespace orvik::ui::dialogs
