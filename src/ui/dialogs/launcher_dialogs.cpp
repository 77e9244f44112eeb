/*
 * Draws the modals for the settings, Wine setup, the move to ~/.local/bin and an offered update.
 * The caller owns the `open` flag that each modal is bound to, and the body is built in a callback
 * whenever the function is called. The app is only read here: what the user decides is appended to
 * `actions` for the controller to carry out, and the answering buttons then close the overlay. The
 * update dialog gets its title and its blocking reason from the two helpers at the top.
 */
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

// Keeps only the text of the controller's refusal. In show_update any text disables the button and
// becomes its tooltip, while nullopt leaves the button enabled.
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
          // The empty label fills the label column's cell, so the note lands under the segmented
          // control.
          grid.label("");
          grid.label("A linked instance plays with your main GD save").muted();
        });
        // `choice` is copied from the app on each call, so a difference here means the user picked
        // another segment just now. Picking the current one queues nothing.
        if (choice != app.settings.new_instance_save) {
          actions.push_back(app::Action{app::Action::SetNewInstanceSave{choice}});
        }
        // "Done" only closes, as a changed choice has already been queued above.
        form::button_row(inner, [&](Ui& row) {
          if (row.button("Done").primary().clicked()) row.close_overlay();
        });
      });
}

void show_wine_setup(const Ui& ui, bool& open, const WineSetup& dialog, const app::App& app,
                     std::vector<app::Action>& actions) {
  // The system's Wine, unless this build was given a Wine archive to download.
  const bool downloads_wine = app.wine.downloads_wine();
  dialog_modal<WineSetup>(ui, open)
      .with_title("Set up Wine")
      .with_style(fixed_width(kFormWidth))
      .show([&](Ui& inner) {
        inner.label("Without Proton, Windows builds run through Wine. Setup includes:");
        inner.label(downloads_wine
                        ? fmt::format("1. Downloading Wine {} for Orvik's Wine folder",
                                      launch::wine::kWineVersion)
                        : std::string("1. Making Orvik's Wine folder with the system's Wine"));
        inner.label("2. Installing Steam for Windows inside it");
        inner.label("3. Opening it for you to sign in");
        inner.label("With the game's files, takes ~3 GB in the Orvik folder.").muted();
        form::button_row(inner, [&](Ui& row) {
          if (row.button("Cancel").clicked()) row.close_overlay();
          // Without a press the dialog must stay open, so this returns before the close at the
          // end.
          if (!row.button("Set up").primary().clicked()) return;
          // The dialog holds the name as plain text, so it is parsed before use. A name that
          // doesn't parse queues nothing, yet the dialog still closes. The action is an ordinary
          // Play of that instance, with nothing in it about Wine.
          if (auto name = InstanceName::from_str(dialog.name)) {
            actions.push_back(app::Action{app::Action::Play{*name}});
          }
          row.close_overlay();
        });
      });
}

void show_move(const Ui& ui, bool& open, const MoveToApplications& dialog,
               std::vector<app::Action>& actions) {
  dialog_modal<MoveToApplications>(ui, open)
      .with_title("Move Orvik to ~/.local/bin?")
      .with_style(fixed_width(kFormWidth))
      .show([&](Ui& inner) {
        // `downloaded` picks only the reason shown; the buttons and their actions are the same
        // either way.
        inner.label(dialog.downloaded
                        ? "Orvik runs from your downloads folder."
                        : "Orvik can't update itself in a folder you can't write to.");
        inner.label("Orvik reopens from ~/.local/bin, with an entry in the applications menu.")
            .muted();
        form::button_row(inner, [&](Ui& row) {
          // Queues an action so that the controller learns of the refusal, whereas "Not now"
          // closes without telling it anything.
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
  // Read once per call, so the button's state and its tooltip agree within a frame.
  const std::optional<std::string> blocker = update_blocker(app);
  dialog_modal<Update>(ui, open)
      .with_title(update_title(dialog.version))
      .with_style(fixed_width(kFormWidth))
      .show([&](Ui& inner) {
        inner.label("Orvik restarts after updating.").muted();
        form::button_row(inner, [&](Ui& row) {
          if (row.button("Not now").clicked()) row.close_overlay();
          // The whole response is kept, not just the click, because the tooltip has to attach to
          // this button.
          tovu_ui::Response update = row.button("Update").primary().enabled(!blocker).show();
          row.tooltip_for(update, blocker.value_or("Download and install the update"));
          // Comes after the tooltip, which is needed in frames without a press too.
          if (!update.clicked) return;
          // The action carries no version; `dialog.version` serves the title alone.
          actions.push_back(app::Action{app::Action::InstallUpdate{}});
          row.close_overlay();
        });
      });
}

}  // namespace orvik::ui::dialogs
