#pragma once

// The launcher's application state: the release table, the instances, the activity log and
// notices, downloads, settings, playing, Wine support, mods, folder opening and self-update.
// The window owns exactly one; screens read it while they build a frame and change it only
// through actions (app/frame.h). Main thread only.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/activity.h"
#include "app/downloads/downloads.h"
#include "app/install_recognition.h"
#include "app/launcher_lock.h"
#include "app/library.h"
#include "app/messages.h"
#include "app/mods/manager.h"
#include "app/play.h"
#include "app/play/running.h"
#include "app/updates.h"
#include "app/windows_steam.h"
#include "app/wine.h"
#include "gd/catalog.h"
#include "gd/version.h"
#include "instance_name.h"
#include "instances/instance.h"
#include "instances/save_backup.h"
#include "paths.h"
#include "platform/open.h"
#include "platform/waker.h"
#include "settings.h"

namespace orvik::app {

// The outside programs and sources the controller uses, with the production ones as
// defaults, so that tests point them at stand-ins.
struct AppOptions {
  using FindDepot =
      std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>;

  // Opens folders and links for the user.
  std::filesystem::path opener = platform::kOpener;
  // The folders running games come from: watched in the background, and read at once where
  // the save swap must know.
  play::GameDirsSource game_dirs;
  std::chrono::milliseconds running_games_interval = play::kRunningGamesInterval;
  // The process list Play reads at once: a game started outside the launcher may run in the
  // folder or the Wine prefix the instance would use. By default a play::ProcessList of /proc.
  play::ProcessesSource processes;
  // A game's start and its end are measured with these.
  PlayClock play_clock;
  // Whether Steam for Linux runs (empty: the process list).
  SteamRunning steam_running;
  // DepotDownloader in the tools folder.
  FindDepot find_depot;
  // Where a missing DepotDownloader is fetched from.
  depot::DepotSource depot_source;
  // Where Wine's setup downloads from, and the process-list probes of the Wine routes.
  WineHooks wine = {};
  // The release feed, the program to replace and its relaunch.
  UpdateOptions update;
  // Geode's API, Echo's site and the mods refresh's clock.
  mods::ModOptions mods;
  // Why the data folder's lock couldn't be taken, when this copy runs without it: another copy
  // may be running, so what looks left over by earlier runs is left alone.
  std::optional<LockFailure> lock_failure;

  AppOptions();
};

struct App {
  // Fields in the order they are dropped.
  gd::Catalog catalog;
  InstanceLibrary library;
  Activity activity;
  downloads::Downloads downloads;
  Settings settings;
  // What stood at settings.txt and couldn't be read: the first save moves it aside.
  std::optional<RefusedSettings> refused_settings;
  platform::Waker waker;
  PlaySession play;
  WineSupport wine;
  mods::ModManager mods;
  InstallRecognition recognition;
  platform::FolderOpener opener;
  AppOptions options;
  Updater updater;

  // Start-up. Never fails: every problem becomes a notice or a log line.
  explicit App(platform::Waker waker, AppOptions options = {});

  // Writes the settings, once a file at their name that couldn't be read is moved aside; a
  // failure queues "Couldn't save settings: {}". The new values stay in memory either way.
  void save_settings();
  // "Opening {}", "Couldn't open {}: {}", or nothing for a quick repeat.
  std::optional<Notice> open_folder(const std::filesystem::path& path);
  // Favourites and the default instance follow every rename that took effect (the action's
  // own, or a cut one finished on the way) and a delete that went through.
  void sync_settings(const Action& action);
  // The same for the renames alone, after any action and at start: a cut rename may be finished
  // by a start, a Play or any change to the instances.
  void follow_renames();
  // Downloads the instance's release: fetches DepotDownloader first when it is missing. Signs
  // in with the typed credentials, else the saved Steam user, else a QR code.
  std::optional<Notice> start_download(const InstanceName& name,
                                       std::optional<downloads::Credentials> credentials);
  // True once the program should end at the end of the frame.
  bool quit_requested() const;
};

// Whether a build can play on the game's main save here, once linked: of 2.2 or later, of
// macOS where the main save was found, or of Windows on the Proton route (it runs in the prefix
// of Steam's own copy, which Proton makes when it is missing).
bool can_play_on_main_save(const LaunchEnvironment& environment, const gd::GdVersion& version,
                           gd::GdPlatform platform);
// Plays on the game's main save: a linked build that can. Every other instance keeps a save
// of its own.
bool plays_on_main_save(const LaunchEnvironment& environment, const instances::Instance& instance);

}  // namespace orvik::app
