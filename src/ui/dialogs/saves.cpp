#include "ui/dialogs/saves.h"

#include <fmt/format.h>

#include "app/save_backups.h"
#include "app/saves.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/modal.h"
#include "tovu_ui/widget/tooltip.h"
#include "ui/dialogs/dialog.h"
#include "ui/dialogs/dialog_modal.h"
#include "ui/form.h"

namespace orvik::ui::dialogs::saves {

using instances::save_backup::SaveBackup;
using tovu_ui::layout::Size;
using tovu_ui::style::Style;
using tovu_ui::ui::Ui;

std::string backups_title(std::string_view name) {
  return fmt::format("Save backups of \"{}\"", name);
}

namespace {

void show_row(const Ui& ui, const SaveBackup& backup, bool game_running, bool& restore) {
  // Keyed by the folder, so a row keeps its state when newer backups push it down.
  const Ui scoped = ui.with_scope(tovu_ui::Id::with(ui.scope, backup.folder.native()));
  scoped.row()
      .style([](Style s) {
        s.width = Size::fraction(1);
        s.gap = 8;
        return s;
      })
      .show([&](Ui& row) {
        row.label(fmt::format("{} - GD {}", app::ago(backup.time), backup.version))
            .style([](Style s) {
              s.width = Size::fraction(1);
              return s;
            });
        tovu_ui::Response button = row.button("Restore").height(24).enabled(!game_running).show();
        row.tooltip_for(
            button, game_running ? "Close Geometry Dash first"
                                 : "Restores this save. Orvik will back up the current save first");
        restore = button.clicked;
      });
}

}  // namespace

void show_backups(const Ui& ui, const app::App& app, bool& open, const std::string& name,
                  std::vector<app::Action>& actions) {
  auto instance = InstanceName::from_str(name);
  const std::vector<SaveBackup> backups =
      instance ? save_backups(app, *instance) : std::vector<SaveBackup>{};
  const bool game_running = app.play.game.has_value();
  dialog_modal<SaveBackups>(ui, open)
      .with_title(backups_title(name))
      .with_style(fixed_width(kFormWidth))
      .show([&](Ui& inner) {
        if (backups.empty())
          inner.label("No backups. Orvik makes one each time the game opens.").muted();
        for (const SaveBackup& backup : backups) {
          bool restore = false;
          show_row(inner, backup, game_running, restore);
          if (restore && instance) {
            actions.push_back(app::Action{app::Action::RestoreBackup{*instance, backup.folder}});
            inner.close_overlay();
          }
        }
        form::button_row(inner, [&](Ui& row) {
          if (row.button("Done").primary().clicked()) row.close_overlay();
        });
      });
}

}  // namespace orvik::ui::dialogs::saves
