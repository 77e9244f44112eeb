#include "ui/dialogs/saves.h"

#include <fmt/format.h>

#include <expected>
#include <string>
#include <vector>

#include "app/save_backups.h"
#include "app/saves.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/modal.h"
#include "tovu_ui/widget/scroll_area.h"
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

// The rows as far apart as the panel's own parts.
Style list_style(float gap) {
  Style s;
  s.width = Size::fraction(1);
  s.gap = gap;
  return s;
}

}  // namespace

void show_backups(const Ui& ui, const app::App& app, bool& open, const std::string& name,
                  std::vector<app::Action>& actions) {
  auto instance = InstanceName::from_str(name);
  const std::expected<std::vector<SaveBackup>, std::string> backups =
      instance ? save_backups(app, *instance) : std::vector<SaveBackup>{};
  const bool game_running = app.play.game.has_value();
  dialog_modal<SaveBackups>(ui, open)
      .with_title(backups_title(name))
      .with_style(fixed_width(kFormWidth))
      .show([&](Ui& inner) {
        if (!backups) {
          // Saying none here would send the player away from backups that are on disk.
          inner.label(backups.error()).muted();
        } else if (backups->empty()) {
          inner.label("No backups. Orvik makes one each time the game opens.").muted();
        } else {
          // A daily player has up to 17 rows, more than a small window holds: the list takes
          // the height its rows need and scrolls once the panel, kept inside the window, has no
          // more to give, so the title and "Done" stay in view.
          const float gap = inner.tokens().space_lg;
          inner.scroll_area().name("Backups").fit_height(true).show([&](Ui& content) {
            content.column().style([gap](Style) { return list_style(gap); }).show([&](Ui& list) {
              for (const SaveBackup& backup : *backups) {
                bool restore = false;
                show_row(list, backup, game_running, restore);
                if (restore && instance) {
                  actions.push_back(
                      app::Action{app::Action::RestoreBackup{*instance, backup.folder}});
                  inner.close_overlay();
                }
              }
            });
          });
        }
        form::button_row(inner, [&](Ui& row) {
          if (row.button("Done").primary().clicked()) row.close_overlay();
        });
      });
}

}  // namespace orvik::ui::dialogs::saves
