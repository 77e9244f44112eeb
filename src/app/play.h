#pragma once

// Play: what start-up found for launching Windows builds, the game the launcher started and
// follows, the blockers' texts and the Proton request for an instance.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/play/running.h"
#include "gd/version.h"
#include "instances/instance.h"
#include "launch/proton.h"
#include "steam/shortcuts.h"

namespace orvik::app {

struct LaunchEnvironment {
  std::optional<std::filesystem::path> steam = std::nullopt;
  std::optional<std::filesystem::path> proton = std::nullopt;
  std::optional<std::filesystem::path> runtime = std::nullopt;
  std::vector<steam::SteamShortcut> shortcuts = {};
};

// The one game the launcher started and still follows.
struct Game {
  instances::InstanceName name;
  std::filesystem::path game_folder;  // as resolved when it started
  std::chrono::steady_clock::time_point started;
  std::chrono::system_clock::time_point started_wall;
  std::shared_ptr<const std::atomic<bool>> exited;  // set by the game's watcher thread
  bool save_swapped = false;  // the instance's own save was swapped in for this run
  bool wine = false;          // started through the launcher's Wine
};

struct PlaySession {
  LaunchEnvironment environment;
  std::optional<Game> game;
  play::RunningGames running;  // last: dropping it stops the watcher
};

enum class LaunchBlocker { EncryptedMacBuild, NeedsMac, NoSteam, NoProton, SteamDrm };

std::string launch_blocker_message(LaunchBlocker blocker, const gd::GdVersion& version);

// How Proton would start the instance, when Steam and a Proton are there. use_steam_data picks
// Steam's own data folder of the game when it exists.
std::optional<launch::LaunchRequest> proton_request(const LaunchEnvironment& environment,
                                                    const instances::Instance& instance,
                                                    bool use_steam_data);

}  // namespace orvik::app
