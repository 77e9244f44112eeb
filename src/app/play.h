#pragma once

// Play: what start-up found for launching Windows builds, the game the launcher started and
// follows, the blockers' texts and the Proton request for an instance.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/play/readiness_cache.h"
#include "app/play/running.h"
#include "gd/version.h"
#include "instances/instance.h"
#include "launch/game_process.h"
#include "launch/proton.h"
#include "launch/wine/setup.h"
#include "steam/library.h"
#include "steam/shortcuts.h"

namespace orvik::app {

struct LaunchEnvironment {
  std::optional<std::filesystem::path> steam = std::nullopt;
  std::optional<std::filesystem::path> proton = std::nullopt;
  std::optional<std::filesystem::path> runtime = std::nullopt;
  std::vector<steam::SteamShortcut> shortcuts = {};
  // What Steam's library files say of the game: the library holding it, and its main save once
  // Proton made the prefix. Read at start-up and again on the mods refresh's beat, so that a
  // screen built every frame reads nothing of Steam's.
  std::optional<std::filesystem::path> game_library = std::nullopt;
  std::optional<std::filesystem::path> main_save = std::nullopt;
  // Steam's library list, kept from one refresh to the next while its file is unchanged.
  steam::SteamLibraryList libraries = steam::SteamLibraryList();

  // The game's folder in the Steam library, when it exists.
  std::optional<std::filesystem::path> steam_install() const;
  // Reads game_library and main_save again.
  void read_steam_library();
};

// The one game the launcher started and still follows.
struct Game {
  InstanceName name;
  std::filesystem::path game_folder;  // as resolved when it started
  std::chrono::steady_clock::time_point started;
  std::chrono::system_clock::time_point started_wall;
  std::shared_ptr<const std::atomic<bool>> exited;  // set by the game's watcher thread
  bool save_swapped = false;  // the instance's own save was swapped in for this run
  bool wine = false;          // started through the launcher's Wine
};

// The clocks a game's start and end are measured with; tests set their own.
struct PlayClock {
  std::function<std::chrono::steady_clock::time_point()> steady = [] {
    return std::chrono::steady_clock::now();
  };
  std::function<std::chrono::system_clock::time_point()> wall = [] {
    return std::chrono::system_clock::now();
  };
};

struct PlaySession {
  LaunchEnvironment environment;
  std::optional<Game> game;
  // Launch readiness is asked every frame for every shown instance.
  mutable play::ReadinessCache readiness = {};
  play::RunningGames running;  // last: dropping it stops the watcher

  // Records the started game, in place of any recorded before. The game folder is resolved
  // now: a later change of the instance doesn't move where its crash logs are looked for.
  void started(const instances::Instance& instance, const launch::GameProcess& process,
               bool save_swapped, bool wine, const PlayClock& clock);
};

enum class LaunchRoute { Wine, WineThroughSteam, Native, Proton };

enum class LaunchBlocker { EncryptedMacBuild, NeedsMac, NoSteam, NoProton, SteamDrm };

// Whether and how an instance can be played.
struct LaunchReadiness {
  struct Ready {
    LaunchRoute route;
    bool operator==(const Ready&) const = default;
  };
  struct NeedsWine {
    bool operator==(const NeedsWine&) const = default;
  };
  struct SettingUpWine {
    launch::wine::SetupStep step;
    bool operator==(const SettingUpWine&) const = default;
  };
  struct Blocked {
    LaunchBlocker blocker;
    bool operator==(const Blocked&) const = default;
  };
  std::variant<Ready, NeedsWine, SettingUpWine, Blocked> value;

  bool operator==(const LaunchReadiness&) const = default;
};

std::string launch_blocker_message(LaunchBlocker blocker, const gd::GdVersion& version);

// The Proton prefix's data folder the instance would run in (none without Steam).
// use_steam_data picks the prefix of Steam's own copy of the game, in the library holding it.
std::optional<std::filesystem::path> proton_compat_data(const LaunchEnvironment& environment,
                                                        const instances::Instance& instance,
                                                        bool use_steam_data);

// How Proton would start the instance, when Steam and a Proton are there.
std::optional<launch::LaunchRequest> proton_request(const LaunchEnvironment& environment,
                                                    const instances::Instance& instance,
                                                    bool use_steam_data);

}  // namespace orvik::app
