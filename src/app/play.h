#pragma once

// Play: what start-up found for launching Windows builds, the blockers' texts and the Proton
// request for an instance.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

enum class LaunchBlocker { EncryptedMacBuild, NeedsMac, NoSteam, NoProton, SteamDrm };

std::string launch_blocker_message(LaunchBlocker blocker, const gd::GdVersion& version);

// How Proton would start the instance, when Steam and a Proton are there. use_steam_data picks
// Steam's own data folder of the game when it exists.
std::optional<launch::LaunchRequest> proton_request(const LaunchEnvironment& environment,
                                                    const instances::Instance& instance,
                                                    bool use_steam_data);

}  // namespace orvik::app
