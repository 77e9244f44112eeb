#include "ui/window/details.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "app/mods/cache.h"
#include "app/saves.h"
#include "launch/proton.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/menu.h"
#include "tovu_ui/widget/menu_item.h"
#include "tovu_ui/widget/scroll_area.h"
#include "tovu_ui/widget/separator.h"
#include "tovu_ui/widget/spacer.h"
#include "tovu_ui/widget/tooltip.h"
#include "ui/dialogs/dialog.h"
#include "ui/icons.h"
#include "ui/mods/browse.h"
#include "ui/theme.h"
#include "ui/window/details/mods_section.h"
#include "ui/window/window.h"

// [SECTION] texts
// [SECTION] rows and fields
// [SECTION] title block
// [SECTION] fields
// [SECTION] show

namespace orvik::ui::window::details {

namespace {

using app::Action;
using app::App;
using instances::GameFiles;
using instances::Instance;
using tovu_core::color::Color;
using tovu_ui::layout::Size;
using tovu_ui::style::Align;
using tovu_ui::style::Style;
using tovu_ui::ui::Ui;

constexpr Color kText = theme::palette::kText;
constexpr Color kMuted = theme::palette::kTextMuted;
constexpr std::uint32_t kFieldButtonHeight = 24;

bool is_default(const App& app, const Instance& instance) {
  return app.settings.default_instance == instance.name;
}

// Renaming, deleting and the save buttons wait while the instance is downloaded or played.
bool busy(const App& app, const Instance& instance) {
  return (app.downloads.current && app.downloads.current->name == instance.name) ||
         (app.play.game && app.play.game->name == instance.name);
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

// [SECTION] texts

std::string_view facts(const App& app, const Instance& instance) {
  const bool mac = instance.config.platform == gd::GdPlatform::MacOs;
  if (is_default(app, instance)) return mac ? "- macOS - Default" : "- Windows - Default";
  return mac ? "- macOS" : "- Windows";
}

namespace {

// The save_location rule, in place.
void shorten_location(std::string& text) {
  replace_all(text, "/pfx/drive_c/users/steamuser/AppData/Local/", "/\u2026/");
  for (std::string_view library :
       {"~/.local/share/Steam/steamapps/", "~/.steam/steam/steamapps/"}) {
    if (text.starts_with(library)) {
      text.replace(0, library.size(), "Steam/");
      break;
    }
  }
}

// As save_text, written over `into`, with the folder's text written over `folder` (no path is
// made for a save below the data folder): the pane keeps both buffers across frames.
void save_text_into(std::string& into, std::string& folder, const App& app,
                    const Instance& instance) {
  gd_save_dir_into(app, folder, instance);
  // Written into the kept buffer, which has room for the kind put before it.
  app.library.short_path_text_into(into, folder);
  shorten_location(into);
  // Which save it is comes first: a long path would push it out of the one-line row.
  const std::string_view kind = app::plays_on_main_save(app.play.environment, instance)
                                    ? "Your main save"
                                    : "Per-instance save";
  if (into.empty()) {
    into.assign(kind);
    return;
  }
  into.insert(0, ": ");
  into.insert(0, kind);
}

}  // namespace

std::string save_location(std::string_view short_path) {
  std::string text(short_path);
  shorten_location(text);
  return text;
}

std::string save_text(const App& app, const Instance& instance) {
  std::string text;
  std::string folder;
  save_text_into(text, folder, app, instance);
  return text;
}

std::string_view files_text(const App& app, const Instance& instance) {
  if (app.downloads.current && app.downloads.current->name == instance.name) return "Downloading";
  switch (instance.files) {
    case GameFiles::Missing:
      return "Not downloaded";
    case GameFiles::Unfinished:
      return "Unfinished download";
    case GameFiles::Present:
      return instance.config.game_folder ? "Imported install" : "Installed";
  }
  return {};
}

// [SECTION] rows and fields

namespace {

// Built for every field in every frame: the texts are views of what the caller keeps, and the
// buttons are handed over as a span of the caller's own array.
struct FieldButton {
  std::string_view label;
  std::string_view tooltip;
  bool enabled = true;
  std::function<void()> clicked;
};

// One fact: its name, its value cut to one line with the whole value on hover, then buttons.
void field(const Ui& ui, std::string_view name, std::string_view value, std::string_view tooltip,
           std::span<FieldButton> buttons) {
  const Ui scoped = ui.with_scope(tovu_ui::Id::with(ui.scope, name));
  mods_section::pane_row(scoped).show([&](Ui& row) {
    {
      tovu_ui::widget::Label label = row.label(name);
      label.own_style.color(kMuted);
      label.own_style.width = Size::fixed(96);
    }
    {
      tovu_ui::widget::Label shown = row.label(value);
      shown.truncate().tooltip_kept(tooltip);
      shown.own_style.color(kText);
      shown.own_style.width = Size::fraction(1);
    }
    for (FieldButton& b : buttons) {
      const tovu_ui::Response clicked =
          std::move(row.button(b.label)).height(kFieldButtonHeight).enabled(b.enabled).show();
      if (!b.tooltip.empty()) row.tooltip_for(clicked, b.tooltip);
      if (clicked.clicked && b.clicked) b.clicked();
    }
  });
}

void field_with_tooltip(const Ui& ui, std::string_view name, std::string_view value,
                        std::string_view tooltip, std::optional<FieldButton> button) {
  field(ui, name, value, tooltip,
        button ? std::span<FieldButton>(&*button, 1) : std::span<FieldButton>());
}

}  // namespace

// [SECTION] title block

namespace {

void show_empty(const Ui& ui) {
  std::move(ui.column())
      .style([](Style s) {
        return s.with_width(Size::fraction(1))
            .with_height(Size::fraction(1))
            .with_gap(6)
            .with_align_items(Align::Center)
            .with_justify(tovu_ui::style::Justify::Center);
      })
      .show([](Ui& column) {
        std::move(column.label("No instances")).font_size(15).style([](Style s) {
          s.color(kText);
          return s.with_font_weight(600);
        });
        std::move(column.label("Make one with New\u2026 or add an existing GD folder.")).muted();
      });
}

void more_menu(Ui& menu, Window& window, const Instance& instance) {
  const App& app = window.app;
  if (menu.menu_item("Set as default").enabled(!is_default(app, instance)).clicked()) {
    window.actions.push_back(Action{Action::SetDefaultInstance{instance.name}});
  }
  if (menu.menu_item("Open folder").clicked()) {
    window.actions.push_back(Action{Action::OpenInstanceFolder{instance.name}});
  }
  menu.separator();
  const bool idle = !busy(app, instance);
  if (menu.menu_item("Rename\u2026").enabled(idle).clicked()) {
    window.dialog = dialogs::Dialog::rename(instance);
  }
  if (menu.menu_item("Delete\u2026").enabled(idle).clicked()) {
    window.dialog = dialogs::Dialog::delete_(instance);
  }
}

void show_title(const Ui& ui, Window& window, const Instance& instance) {
  // Styled in place, here and below: a style callback would move the whole style in and out.
  tovu_ui::widget::Container title = ui.row();
  title.own_style.width = Size::fraction(1);
  title.own_style.gap = 10;
  title.own_style.align_items = Align::Center;
  std::move(title).show([&](Ui& row) {
    tovu_ui::widget::Container column = row.column();
    column.own_style.width = Size::fraction(1);
    std::move(column).show([&](Ui& names) {
      {
        tovu_ui::widget::Label label = names.label(instance.name.as_str());
        label.own_style.font_size = 15;
        label.truncate();
        label.own_style.color(kText);
        label.own_style.font_weight = 600;
      }
      tovu_ui::widget::Container facts_row = names.row();
      facts_row.own_style.width = Size::fraction(1);
      facts_row.own_style.gap = 4;
      facts_row.own_style.align_items = Align::Center;
      std::move(facts_row).show([&](Ui& line) {
        // Formatted in place: the label reads it before the buffer goes.
        fmt::basic_memory_buffer<char, 64> version;
        fmt::format_to(std::back_inserter(version), "Geometry Dash {}", instance.config.version);
        {
          tovu_ui::widget::Label label =
              line.label(std::string_view(version.data(), version.size()));
          label.own_style.color(kMuted);
        }
        tovu_ui::widget::Label label = line.label(facts(window.app, instance));
        label.truncate();
        label.own_style.color(kMuted);
        label.own_style.width = Size::fraction(1);
      });
    });

    const bool favorite = std::ranges::find(window.app.settings.favorites, instance.name) !=
                          window.app.settings.favorites.end();
    const std::string_view star_text = favorite ? "Remove from favorites" : "Add to favorites";
    const tovu_ui::Response star =
        icons::icon_button(row, favorite ? icons::Icon::StarFilled : icons::Icon::Star, star_text);
    row.tooltip_for(star, star_text);
    if (star.clicked) window.actions.push_back(Action{Action::ToggleFavorite{instance.name}});

    const tovu_ui::Response more = icons::icon_button(row, icons::Icon::More, "More");
    row.menu(more).show([&](Ui& menu) { more_menu(menu, window, instance); });
  });
}

// [SECTION] fields

void show_save(const Ui& ui, Window& window, const Instance& instance) {
  const App& app = window.app;
  std::string& value = window.details_texts.save;
  save_text_into(value, window.details_texts.save_folder, app, instance);
  std::array<FieldButton, 2> buttons{
      FieldButton{"Backups\u2026", "Orvik will back up the save before every launch",
                  has_save_backups(app, instance),
                  [&window, &instance] {
                    window.dialog = dialogs::Dialog{dialogs::SaveBackups{instance.name.as_str()}};
                  }},
      FieldButton{"Open", "", true, [&window, &instance] {
                    window.actions.push_back(Action{Action::OpenSaveFolder{instance.name}});
                  }}};
  field(ui, "Save", value, value, buttons);
}

// Why a Windows build can't be linked here, if it can't: it reaches the main save only
// through Proton, in the prefix of Steam's copy. Made once, the pane asks every frame.
const std::string* unlinkable_text(const App& app, const Instance& instance) {
  if (instance.config.platform != gd::GdPlatform::Windows) return nullptr;
  auto text = [&](app::LaunchBlocker blocker) {
    return "No. " + app::launch_blocker_message(blocker, instance.config.version);
  };
  static const std::string no_steam = text(app::LaunchBlocker::NoSteam);
  static const std::string no_proton = text(app::LaunchBlocker::NoProton);
  if (!app.play.environment.steam) return &no_steam;
  if (!app.play.environment.proton) return &no_proton;
  return nullptr;
}

// The steps of a path written as text, "." and repeated separators aside; the next step from
// `at`, or an empty view at the end. Walked in place: the pane asks every frame.
std::string_view next_step(std::string_view path, std::size_t& at) {
  while (at < path.size()) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string_view step = path.substr(at, end - at);
    at = end + 1;
    if (!step.empty() && step != ".") return step;
  }
  return {};
}

// Steam's own copy of the game: a game folder straight inside the steamapps/common folder of
// the library holding the game (Steam's own folder when none is known).
bool is_steam_copy(const app::LaunchEnvironment& environment, const Instance& instance) {
  if (!environment.steam || !instance.config.game_folder) return false;
  const std::string_view library =
      (environment.game_library ? *environment.game_library : *environment.steam).native();
  const std::string_view folder = instance.config.game_folder->native();
  if (library.starts_with('/') != folder.starts_with('/')) return false;
  std::size_t in_library = 0;
  std::size_t in_folder = 0;
  for (std::string_view step = next_step(library, in_library); !step.empty();
       step = next_step(library, in_library)) {
    if (next_step(folder, in_folder) != step) return false;
  }
  if (next_step(folder, in_folder) != "steamapps" || next_step(folder, in_folder) != "common") {
    return false;
  }
  // The game's own folder, and nothing below it.
  return !next_step(folder, in_folder).empty() && next_step(folder, in_folder).empty();
}

// Why a linked build of 2.2 or later plays on a save of its own for now, if it does: what it
// needs to reach the main save is missing here. The link stays for when it is back.
std::string_view waiting_text(const App& app, const Instance& instance) {
  const app::LaunchEnvironment& environment = app.play.environment;
  if (!environment.steam) return "Yes, but Steam not found";
  if (instance.config.platform == gd::GdPlatform::MacOs) {
    return "Yes, but your main save isn't found";
  }
  static const std::string no_proton =
      fmt::format("Yes, but install {} in Steam first", launch::kProtonName);
  return no_proton;
}

void show_link(const Ui& ui, Window& window, const Instance& instance) {
  const app::LaunchEnvironment& environment = window.app.play.environment;
  const bool old = gd::is_before_2_2(instance.config.version);
  const bool linked = instance.config.linked;
  // Steam's copy plays on the save Steam keeps for it, which is the main save: it has no save
  // of its own to go to.
  const bool unlinkable = linked && !is_steam_copy(environment, instance);
  const bool main_save = app::plays_on_main_save(environment, instance);
  const bool enabled = !busy(window.app, instance);
  auto set_linked = [&window, &instance](bool on) {
    return [&window, &instance, on] {
      window.actions.push_back(Action{Action::SetLinked{instance.name, on}});
    };
  };

  std::array<FieldButton, 2> buttons;
  std::size_t count = 0;
  auto unlink = [&] {
    if (unlinkable) {
      buttons[count++] = {"Unlink", "Will use a per-instance save", enabled, set_linked(false)};
    }
  };
  // A link made where the main save was reachable says so, and can still go.
  if (linked && !old && !main_save) {
    unlink();
    field(ui, "Linked", waiting_text(window.app, instance), "Uses a per-instance save until then",
          std::span<FieldButton>(buttons.data(), count));
    return;
  }
  // A link of a build before 2.2 is never used: it shows "No" below, with Unlink.
  const std::string* why = linked ? nullptr : unlinkable_text(window.app, instance);
  if (why) {
    field(ui, "Linked", *why, *why, {});
    return;
  }
  std::string tooltip;
  // The controller copies the main save only over a macOS build's own save.
  if ((!linked || old) && instance.config.platform == gd::GdPlatform::MacOs) {
    tooltip =
        "Copies your main save over the per-instance save. Orvik will back up the per-instance "
        "save first";
    if (old) {
      tooltip +=
          ". 2.1 and older can crash on a 2.2 save or stop taking clicks, more so with "
          "Mega Hack";
    }
    buttons[count++] = {"Copy main save", tooltip, enabled, [&window, &instance] {
                          window.actions.push_back(Action{Action::CopyMainSave{instance.name}});
                        }};
  }
  if (linked) {
    unlink();
  } else if (app::can_play_on_main_save(environment, instance.config.version,
                                        instance.config.platform)) {
    // Offered only where the link would hold: the controller refuses it elsewhere.
    buttons[count++] = {"Link",
                        "Will use your main save. The per-instance save will stay in its folder",
                        enabled, set_linked(true)};
  }
  field(ui, "Linked", main_save ? "Yes" : "No",
        main_save ? "Uses your main save" : "Uses a per-instance save",
        std::span<FieldButton>(buttons.data(), count));
}

void show_fields(const Ui& ui, Window& window, const Instance& instance) {
  const std::string_view files = files_text(window.app, instance);
  field_with_tooltip(ui, "Files", files, files, std::nullopt);
  std::string& folder = window.details_texts.folder;
  window.app.library.short_folder_into(folder, instance);
  field_with_tooltip(
      ui, "Folder", folder, folder,
      FieldButton{"Open", "", true, [&window, &instance] {
                    window.actions.push_back(Action{Action::OpenInstanceFolder{instance.name}});
                  }});
  show_save(ui, window, instance);
  show_link(ui, window, instance);

  const bool browse = mods_section::show_header(ui, window, instance);
  mods_section::show_body(ui, window.app, instance, window.mod_picker, window.actions);
  if (browse) {
    window.dialog = dialogs::Dialog{dialogs::GeodeBrowse{
        ui::mods::GeodeIndex::new_(instance, window.app.waker, window.app.mods.sources.geode)}};
  }
}

}  // namespace

// [SECTION] show

void show(const Ui& ui, Window& window) {
  const Instance* found = nullptr;
  if (window.selected) {
    for (const app::InstanceEntry& entry : window.app.library.instances) {
      if (entry && entry->name.as_str() == *window.selected) {
        found = &*entry;
        break;
      }
    }
  }
  if (!found) {
    show_empty(ui);
    return;
  }
  // Read in place: the pane only queues actions and dialogs, and the list changes when they are
  // carried out, after the pass.
  const Instance& instance = *found;

  auto content = [&](const Ui& pane) {
    // Styled in place: a style callback would move the whole style in and out.
    tovu_ui::widget::Container whole = pane.column();
    whole.own_style.width = Size::fraction(1);
    whole.own_style.gap = 4;
    whole.own_style.padding = {10, 14, 14, 14};
    std::move(whole).show([&](Ui& column) {
      show_title(column, window, instance);
      column.space(4);
      show_fields(column, window, instance);
    });
  };

  // The installed Geode mods scroll by themselves: no second scroll area around them.
  const app::mods::ModsSnapshot* snapshot = window.app.mods.cache.snapshot(instance);
  const auto* geode =
      snapshot ? std::get_if<app::mods::ModsState::Geode>(&snapshot->state.value) : nullptr;
  if (geode && geode->mods && !(*geode->mods)->empty()) {
    content(ui);
    return;
  }
  tovu_ui::widget::ScrollArea area = ui.scroll_area();
  area.name_.emplace("Instance");
  area.own_style.height = Size::fraction(1);
  std::move(area).show([&](Ui& inside) { content(inside); });
}

}  // namespace orvik::ui::window::details
