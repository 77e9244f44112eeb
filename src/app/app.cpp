#include "app/app.h"

#include <cctype>
#include <utility>

#include "app/launcher_lock.h"
#include "app/play/coordinator.h"
#include "app/saves.h"
#include "depot/locate.h"
#include "fmt/format.h"
#include "format/format.h"
#include "format/text.h"
#include "fs/files.h"
#include "instances/save_backup.h"
#include "launch/proton.h"
#include "launch/running_games.h"
#include "platform/host/processes.h"
#include "platform/os_error.h"
#include "platform/paths.h"
#include "steam/locate.h"
#include "steam/shortcuts.h"
#include "update/apply.h"

namespace orvik::app {

namespace fs = std::filesystem;
using instances::Instance;

AppOptions::AppOptions()
    : find_depot([](const fs::path& tools) { return depot::find_depot(tools); }) {
  // The watcher and Play share one list's prefixes: what the watcher read, Play doesn't read
  // again at the press.
  play::ProcessList list;
  game_dirs = play::GameDirsList{list};
  processes = std::move(list);
  update.relaunch = [](const fs::path& program) {
    return update::relaunch(program, update::own_arguments());
  };
}

namespace {

// Without a data folder DepotDownloader isn't looked for at all.
downloads::Downloads find_download_tools(const InstanceLibrary& library,
                                         const AppOptions& options) {
  downloads::Downloads tools;
  tools.source = options.depot_source;
  if (!library.store) return tools;
  tools.tools_dir = library.store->data_dir() / "tools";
  tools.tool = options.find_depot(*tools.tools_dir);
  return tools;
}

// Shown at start while the refused file stands at settings.txt; taken down once it is moved.
std::string refused_settings_notice(const RefusedSettings& refused) {
  return fmt::format(
      "Couldn't read {}: {}. Orvik uses default settings, and saving them moves that file to {}",
      format::home_relative(refused.file), refused.reason,
      format::path_text(refused.aside.filename()));
}

LaunchEnvironment find_launch_environment() {
  LaunchEnvironment environment;
  environment.steam = steam::steam_folder();
  if (environment.steam) {
    environment.proton = launch::find_proton(*environment.steam);
    environment.runtime = launch::find_runtime(*environment.steam);
    environment.shortcuts = steam::steam_shortcuts(*environment.steam);
    environment.read_steam_library();
  }
  return environment;
}

}  // namespace

App::App(platform::Waker wake, AppOptions app_options)
    : catalog(gd::Catalog::bundled()),
      library(platform::data_dir()),
      downloads(find_download_tools(library, app_options)),
      waker(std::move(wake)),
      play{.environment = find_launch_environment(),
           .game = std::nullopt,
           .running = play::RunningGames::watch(waker, app_options.game_dirs,
                                                app_options.running_games_interval)},
      wine(library.store ? std::optional(library.store->data_dir()) : std::nullopt, waker,
           app_options.wine),
      mods(app_options.mods),
      recognition(waker),
      opener(app_options.opener),
      options(std::move(app_options)) {
  std::optional<DataDir> data = library.data_dir();
  // Only the one launcher on the data folder clears what earlier runs left behind: without the
  // lock, another copy may be in the middle of an update, a swap or a backup that looks left over.
  const bool sole_launcher = !options.lock_failure.has_value();
  if (options.lock_failure && data) {
    activity.notice(Notice::failure(
        fmt::format("Couldn't lock {}: {}. Orvik skipped its start-up clean-up, as {}",
                    format::home_relative(data->path / kLockFileName), options.lock_failure->reason,
                    options.lock_failure->cannot_write ? "it can't write to its data folder"
                                                       : "another copy may be running")));
  }
  // What an earlier self-update left behind is removed here, then the update check starts.
  if (auto exe = executable_path(options.update); exe && sole_launcher) {
    update::clean_up_old_files(*exe);
  }
  if (options.update.check) updater = Updater::start(waker, options.update.site);
  updater.site = options.update.site;
  if (data) {
    LoadedSettings loaded = Settings::load_checked(data->path);
    settings = std::move(loaded.settings);
    refused_settings = std::move(loaded.refused);
    if (refused_settings) {
      activity.notice(Notice::failure(refused_settings_notice(*refused_settings)));
    }
    if (loaded.username_problem) {
      // The dialog's hint is a sentence of its own; here it follows a colon.
      std::string reason = std::move(*loaded.username_problem);
      reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
      activity.notice(Notice::failure(
          fmt::format("Couldn't use the Steam username in {}: {}. The next download asks you to "
                      "sign in",
                      format::home_relative(data->path / "settings.txt"), reason)));
    }
  } else {
    activity.notice(Notice::failure("Orvik can't find its data folder"));
  }
  if (options.mods.fetch_echo) {
    mods.echo = mods::EchoFetch::start(waker, options.mods.sources.echo);
  }
  // Before the list is read and anything is made under a name a cut rename may have left.
  if (sole_launcher) library.finish_cut_rename(activity);
  library.refresh(activity);
  library.adopt_steam_install(play.environment.steam_install(), activity);
  if (sole_launcher) {
    finish_save_swap(*this);
    finish_save_restores(*this);
    move_old_mac_saves(*this);
    // Backups a kill cut short; this copy holds the data folder, so none is being made.
    if (data) instances::save_backup::discard_unfinished_below(data->auto_save_backups_dir());
  }
  follow_renames();
}

void App::save_settings() {
  std::optional<DataDir> data = library.data_dir();
  if (!data) return;
  if (refused_settings) {
    // Kept, never written over: it may be a link of the user's or hold what they want back.
    auto moved = set_aside(*refused_settings);
    if (!moved) {
      activity.notice(Notice::failure(fmt::format(
          "Couldn't save settings: couldn't move {} aside: {}",
          format::path_text(refused_settings->file), platform::os_error_text(moved.error()))));
      return;
    }
    if (*moved) {
      activity.push_log(fmt::format("Moved {} to {}", format::path_text(refused_settings->file),
                                    format::path_text(**moved)));
    }
    activity.withdraw(refused_settings_notice(*refused_settings));
    refused_settings.reset();
  }
  if (auto saved = settings.save(data->path); !saved) {
    activity.notice(Notice::failure(
        fmt::format("Couldn't save settings: {}", platform::os_error_text(saved.error()))));
  }
}

std::optional<Notice> App::open_folder(const fs::path& path) {
  auto opened = opener.open(path);
  if (!opened && opened.error() == std::errc::no_such_file_or_directory) {
    // The opener, not the folder, is what is missing.
    return Notice::failure(fmt::format("Couldn't open {}: {} isn't installed (xdg-utils)",
                                       format::path_text(path), platform::kOpener));
  }
  if (!opened) {
    return Notice::failure(fmt::format("Couldn't open {}: {}", format::path_text(path),
                                       platform::os_error_text(opened.error())));
  }
  if (!*opened) return std::nullopt;
  return Notice{fmt::format("Opening {}", format::home_relative(path)), false};
}

namespace {

// Renames in the order they took effect, so that a name carried twice ends where it is now.
bool carry_renames(Settings& settings, std::vector<RenameDone>& renames) {
  bool changed = false;
  for (const RenameDone& rename : std::exchange(renames, {})) {
    for (InstanceName& favorite : settings.favorites) {
      if (favorite == rename.from) {
        favorite = rename.to;
        changed = true;
      }
    }
    if (settings.default_instance == rename.from) {
      settings.default_instance = rename.to;
      changed = true;
    }
  }
  return changed;
}

}  // namespace

void App::follow_renames() {
  if (carry_renames(settings, library.renames_done)) save_settings();
}

void App::sync_settings(const Action& action) {
  // A delete may have finished a cut rename first: that rename is carried before the name goes.
  bool changed = carry_renames(settings, library.renames_done);
  auto forget = [&](const InstanceName& name) {
    auto removed = std::erase(settings.favorites, name);
    if (removed > 0) changed = true;
    if (settings.default_instance == name) {
      settings.default_instance.reset();
      changed = true;
    }
  };
  if (const auto* del = std::get_if<Action::DeleteInstance>(&action.value)) forget(del->name);
  if (changed) save_settings();
}

std::optional<Notice> App::start_download(const InstanceName& name,
                                          std::optional<downloads::Credentials> credentials) {
  if (downloads.current) return Notice::failure("A download is running");
  if (!downloads.tool) {
    return downloads.fetch_tool(name, std::move(credentials), waker, activity);
  }
  const Instance* instance = library.find(name);
  if (!instance) return Notice::failure(fmt::format("There is no instance called \"{}\"", name));
  const gd::GdVersion& version = instance->config.version;
  gd::GdPlatform platform = instance->config.platform;
  std::optional<gd::CatalogEntry> entry = catalog.find(version, platform);
  if (!entry) {
    return Notice::failure(fmt::format("No download for {} on {}", version,
                                       platform == gd::GdPlatform::Windows ? "Windows" : "macOS"));
  }
  std::optional<std::string> user;
  std::optional<std::string> password;
  if (credentials) {
    user = std::move(credentials->username);
    password = std::move(credentials->password);
  } else if (settings.steam_username) {
    user = *settings.steam_username;
  }
  std::vector<const Instance*> loaded;
  for (const InstanceEntry& entry_or_error : library.instances) {
    if (entry_or_error) loaded.push_back(&*entry_or_error);
  }
  const Instance* seed = downloads::seed_for(*instance, loaded);
  return downloads.start(std::move(user), std::move(password), *instance, *entry, seed, waker,
                         activity);
}

bool App::quit_requested() const {
  // The self-update asks for the end once a newer copy has been started.
  return updater.relaunched();
}

std::optional<fs::path> main_save_dir(const App& app) {
  return app.play.environment.main_save;
}

bool can_play_on_main_save(const LaunchEnvironment& environment, const gd::GdVersion& version,
                           gd::GdPlatform platform) {
  if (gd::is_before_2_2(version)) return false;
  // A macOS build doesn't run here: its save is the main save itself, so only one that was found.
  if (platform == gd::GdPlatform::MacOs) return environment.main_save.has_value();
  // A Windows build plays on it through Proton, in the prefix of Steam's own copy; under the
  // launcher's Wine it keeps a save of its own.
  return environment.steam && environment.proton;
}

bool plays_on_main_save(const LaunchEnvironment& environment, const Instance& instance) {
  return instance.config.linked &&
         can_play_on_main_save(environment, instance.config.version, instance.config.platform);
}

namespace {

// Whether the game keeps the instance's save in the instance's folder whatever is on disk: a
// Windows build without Proton, or a macOS build on its own save that is not swapped out.
bool save_in_own_folder(const App& app, const Instance& instance) {
  if (instance.config.platform == gd::GdPlatform::Windows) return !app.play.environment.proton;
  const bool swapped_in =
      app.play.game && app.play.game->name == instance.name && app.play.game->save_swapped;
  return !plays_on_main_save(app.play.environment, instance) && !swapped_in;
}

constexpr std::string_view kOwnSave = "save";

}  // namespace

void gd_save_dir_into(const App& app, std::string& out, const Instance& instance) {
  if (save_in_own_folder(app, instance)) {
    orvik::fs::join_into(out, instance.folder, kOwnSave);
    return;
  }
  // The other saves are found through Steam's files.
  const LaunchEnvironment& environment = app.play.environment;
  if (instance.config.platform == gd::GdPlatform::Windows) {
    // Proton keeps the game's save in the prefix it runs in, not in the instance's folder.
    std::optional<fs::path> compat_data =
        proton_compat_data(environment, instance, plays_on_main_save(environment, instance));
    if (compat_data) {
      out.assign(platform::prefix_save_dir(*compat_data).native());
    } else {
      orvik::fs::join_into(out, instance.folder, kOwnSave);
    }
    return;
  }
  const std::optional<fs::path> main = main_save_dir(app);
  if (main) {
    out.assign(main->native());
  } else {
    out.clear();
  }
}

bool backups_dir_into(const App& app, std::string& out, const Instance& instance) {
  if (!app.library.store) return false;
  const fs::path& data = app.library.store->data_dir();
  if (plays_on_main_save(app.play.environment, instance)) {
    DataDir::main_save_backups_into(out, data);
  } else {
    DataDir::own_save_backups_into(out, data, instance.name);
  }
  return true;
}

bool is_game_open(const App& app, const Instance& instance) {
  if (app.play.game && app.play.game->name == instance.name) return true;
  std::vector<fs::path> running = app.play.running.game_dirs();
  if (running.empty()) return false;
  return launch::is_running_in(running, instance.game_dir());
}

}  // namespace orvik::app
