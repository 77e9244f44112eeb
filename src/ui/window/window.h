#pragma once

// The launcher window: the one object the screens work on. It owns the controller and is
// rebuilt from it every pass.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/messages.h"
#include "tovu_gfx/display/image.h"
#include "tovu_ui/ui/ui.h"
#include "ui/dialogs/dialog.h"
#include "ui/mod_picker.h"
#include "ui/play_button.h"
#include "ui/window/details.h"
#include "ui/window/instance_table.h"

namespace orvik::ui::window {

struct Window {
  app::App app;
  std::string filter;
  std::string answer;  // the Steam password or code being typed
  std::vector<app::Action> actions;
  ModPicker mod_picker;
  std::optional<std::string> selected;
  std::optional<dialogs::Dialog> dialog;
  tovu_gfx::Image title_image;
  std::uint64_t log_seen = 0;
  // The instance table's rows of the latest pass, kept so each pass lists into the same room.
  std::vector<instance_table::Listed> listed_rows;
  instance_table::ListMemo list_memo;
  std::vector<tovu_ui::widget::table::Column> table_columns;  // room for the table's columns
  std::string split_name;                                     // room for the split handle's name
  details::Texts details_texts;
  bool show_log = false;
  bool show_steam_user = false;
  bool update_offered = false;
  // Every dialog kind's panel was told it is closed, and no dialog was shown since.
  bool dialogs_settled = false;

  // Tests only: each pass's queued actions just before apply takes them (a test may add to
  // them as a screen would), and every toast shown. Unset in the program.
  struct Probe {
    std::function<void(std::vector<app::Action>&)> queued;
    std::function<void(const app::Notice&)> toast;
  };
  Probe probe;

  explicit Window(app::App app);

  // One build pass; the toolkit calls it once or twice a frame.
  void build(tovu_ui::ui::Ui& ui);
  void click(play_button::Click click);
  // Carries out the actions queued in the frame's first pass that brought any.
  void apply(tovu_ui::ui::Ui& ui);

 private:
  void shortcuts(const tovu_ui::ui::Ui& ui);
  void layout(const tovu_ui::ui::Ui& ui);
};

}  // namespace orvik::ui::window
