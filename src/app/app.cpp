#include "app/app.h"

#include <utility>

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
#include "steam/library.h"
#include "steam/locate.h"
#include "steam/shortcuts.h"
#include "update/apply.h"

namespace orvik::app {

namespace fs = std::filesystem;
using instances::Instance;
using instances::InstanceName;

AppOptions::AppOptions()
    : game_dirs([] { return platform::host::game_dirs(); }),
      find_depot([](const fs::path& tools) { return depot::find_depot(tools); }) {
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

LaunchEnvironment find_launch_environment() {
  LaunchEnvironment environment;
  environment.steam = steam::steam_folder();
  if (environment.steam) {
    environment.proton = launch::find_proton(*environment.steam);
    environment.runtime = launch::find_runtime(*environment.steam);
    environment.shortcuts = steam::steam_shortcuts(*environment.steam);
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
  std::optional<DataDir> data = data_dir();
  // What an earlier self-update left behind is removed here, then the update check starts.
  if (auto exe = executable_path(options.update)) update::clean_up_old_files(*exe);
  if (options.update.check) updater = Updater::start(waker, options.update.site);
  updater.site = options.update.site;
  if (data) {
    settings = Settings::load(data->path);
  } else {
    activity.notice(Notice::failure("Orvik can't find its data folder"));
  }
  if (options.mods.fetch_echo) {
    mods.echo = mods::EchoFetch::start(waker, options.mods.sources.echo);
  }
  library.refresh(activity);
  library.adopt_steam_install(steam_install(), activity);
  finish_save_swap(*this);
  move_old_mac_saves(*this);
  // Backups a kill cut short; this copy holds the data folder, so none is being made.
  if (data) instances::save_backup::discard_unfinished_below(data->path / "save-backups" / "auto");
}

std::optional<DataDir> App::data_dir() const {
  if (!library.store) return std::nullopt;
  return DataDir{library.store->data_dir()};
}

std::optional<fs::path> App::tools_dir() const {
  if (!library.store) return std::nullopt;
  return library.store->data_dir() / "tools";
}

void App::save_settings() {
  std::optional<DataDir> data = data_dir();
  if (!data) return;
  if (auto saved = settings.save(data->path); !saved) {
    activity.notice(Notice::failure(
        fmt::format("Couldn't save settings: {}", platform::os_error_text(saved.error()))));
  }
}

namespace {

// An absolute path whose '/'-separated pieces are exactly its components: none empty, "." or
// "..", and no separator at the end.
bool plain_absolute(std::string_view text) {
  if (text.size() < 2 || text[0] != '/') return false;
  for (std::size_t start = 1;;) {
    const std::size_t end = text.find('/', start);
    const std::string_view piece =
        end == std::string_view::npos ? text.substr(start) : text.substr(start, end - start);
    if (piece.empty() || piece == "." || piece == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

}  // namespace

std::optional<std::string_view> plain_rest_below(std::string_view path, std::string_view dir) {
  if (path.size() <= dir.size() + 1 || !path.starts_with(dir) || path[dir.size()] != '/') {
    return std::nullopt;
  }
  if (!plain_absolute(dir) || !plain_absolute(path)) return std::nullopt;
  return path.substr(dir.size() + 1);
}

std::string App::short_path(const fs::path& path) const {
  std::string out;
  short_path_into(out, path);
  return out;
}

void App::short_path_into(std::string& out, const fs::path& path) const {
  if (library.store) {
    // Most paths shown lie plainly below the data folder: their rest needs no paths built.
    if (std::optional<std::string_view> rest =
            plain_rest_below(path.native(), library.store->data_dir().native())) {
      format::lossy_utf8_into(out, *rest);
      return;
    }
  }
  if (library.store && path.is_absolute()) {
    fs::path rest = path.lexically_relative(library.store->data_dir());
    bool below = !rest.empty() && *rest.begin() != ".." && rest != ".";
    if (below) {
      out = format::path_text(rest);
      return;
    }
  }
  out = format::home_relative(path);
}

void App::short_path_text_into(std::string& out, std::string_view path) const {
  if (library.store) {
    if (std::optional<std::string_view> rest =
            plain_rest_below(path, library.store->data_dir().native())) {
      format::lossy_utf8_into(out, *rest);
      return;
    }
  }
  short_path_into(out, fs::path(path));
}

void App::short_folder_into(std::string& out, const Instance& instance) const {
  short_path_into(out,
                  instance.config.game_folder ? *instance.config.game_folder : instance.folder);
}

std::optional<InstanceName> App::default_name(const gd::GdVersion& version) const {
  if (!library.store) return std::nullopt;
  return library.store->free_name(version_name(version));
}

std::optional<fs::path> App::steam_install() const {
  if (!play.environment.steam) return std::nullopt;
  const fs::path& steam = *play.environment.steam;
  fs::path install = steam::steam_app_install(steam, steam::kGameAppId)
                         .value_or(steam / "steamapps" / "common" / "Geometry Dash");
  std::error_code ec;
  if (!fs::is_directory(install, ec)) return std::nullopt;
  return install;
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

void App::poll_mods() {
  // Most frames end here: the list is only built when a refresh is due.
  if (!mods.refresh_due()) return;
  // The Add existing dialog's folder is looked at again on the same beat.
  recognition.recheck();
  std::vector<mods::InstanceSave> listed;
  listed.reserve(library.instances.size());
  for (const InstanceEntry& entry : library.instances) {
    if (entry)
      listed.push_back({&*entry, gd_save_dir(*this, *entry),
                        save_backups_on_disk(*this, *entry, mods.backups_path)});
  }
  mods.refresh(listed);
}

void App::sync_settings(const Action& action) {
  bool changed = false;
  auto forget = [&](const InstanceName& name) {
    auto removed = std::erase(settings.favorites, name);
    if (removed > 0) changed = true;
    if (settings.default_instance == name) {
      settings.default_instance.reset();
      changed = true;
    }
  };
  auto carry = [&](const InstanceName& from, const InstanceName& to) {
    for (InstanceName& favorite : settings.favorites) {
      if (favorite == from) {
        favorite = to;
        changed = true;
      }
    }
    if (settings.default_instance == from) {
      settings.default_instance = to;
      changed = true;
    }
  };
  if (const auto* rename = std::get_if<Action::RenameInstance>(&action.value)) {
    carry(rename->from, rename->to);
  } else if (const auto* del = std::get_if<Action::DeleteInstance>(&action.value)) {
    forget(del->name);
  }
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
  if (!app.play.environment.steam) return std::nullopt;
  return steam::main_save_dir(*app.play.environment.steam);
}

bool plays_on_main_save(const LaunchEnvironment& environment, const Instance& instance) {
  if (!instance.config.linked || gd::is_before_2_2(instance.config.version)) return false;
  if (instance.config.platform == gd::GdPlatform::MacOs) return true;
  // A Windows build plays on it through Proton, in the prefix of Steam's own copy; under the
  // launcher's Wine it keeps a save of its own.
  return environment.steam && environment.proton;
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

fs::path gd_save_dir(const App& app, const Instance& instance) {
  fs::path own = orvik::fs::join(instance.folder, kOwnSave);
  if (save_in_own_folder(app, instance)) return own;
  const LaunchEnvironment& environment = app.play.environment;
  if (instance.config.platform == gd::GdPlatform::Windows) {
    // Proton keeps the game's save in the prefix it runs in, not in the instance's folder.
    std::optional<fs::path> compat_data =
        proton_compat_data(environment, instance, plays_on_main_save(environment, instance));
    return compat_data ? platform::prefix_save_dir(*compat_data) : own;
  }
  return main_save_dir(app).value_or(fs::path());
}

void gd_save_dir_into(const App& app, std::string& out, const Instance& instance) {
  // The other saves are found through Steam's files: they are looked for as gd_save_dir does.
  if (save_in_own_folder(app, instance)) {
    orvik::fs::join_into(out, instance.folder, kOwnSave);
  } else {
    out.assign(gd_save_dir(app, instance).native());
  }
}

std::optional<fs::path> backups_dir(const App& app, const Instance& instance) {
  if (!app.library.store) return std::nullopt;
  // Below the store's folder as it is: the details pane asks every frame.
  const fs::path& data = app.library.store->data_dir();
  // By the save in use, not the linked flag: a linked Windows build under Wine or a linked
  // build before 2.2 plays on a save of its own, whose backups must not mix with the main save's.
  if (plays_on_main_save(app.play.environment, instance)) {
    return DataDir::main_save_backups_below(data);
  }
  return DataDir::own_save_backups_below(data, instance.name);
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
