/*
 * Turns what is known of Steam and Proton into a launch request for an instance, words the reasons
 * a launch is blocked and records a started game. proton_request asks proton_compat_data for the
 * data folder first, then picks the Proton tool with the help of that folder's name. Both rest on
 * LaunchEnvironment, whose game_library has to be filled by read_steam_library before the prefix
 * of Steam's own copy can be found outside Steam's main folder.
 */
#include "app/play.h"

#include "fmt/format.h"
#include "format/text.h"
#include "platform/game_app.h"
#include "steam/compat_tools.h"
#include "steam/library.h"
#include "steam/locate.h"

namespace orvik::app {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kAppId = platform::kGameAppId;

struct ProtonTool {
  fs::path proton;
  std::optional<fs::path> runtime;
};

}  // namespace

std::string launch_blocker_message(LaunchBlocker blocker, const gd::GdVersion& version) {
  switch (blocker) {
    case LaunchBlocker::EncryptedMacBuild:
      return fmt::format("Pre-2.2 mac builds are encrypted. Use a Windows instance of {}",
                         version.to_string());
    case LaunchBlocker::NeedsMac:
      return "Mac builds don't run on Linux";
    case LaunchBlocker::NoSteam:
      return "Steam not found";
    case LaunchBlocker::NoProton:
      return fmt::format("Install {} in Steam first", launch::kProtonName);
    case LaunchBlocker::SteamDrm:
      return fmt::format("{} has Steam DRM, so it runs from Steam's install", version.to_string());
  }
  // Reached only by a value outside the enum: each named blocker returns above.
  return {};
}

std::optional<fs::path> proton_compat_data(const LaunchEnvironment& environment,
                                           const instances::Instance& instance,
                                           bool use_steam_data) {
  if (!environment.steam) return std::nullopt;
  const fs::path& steam = *environment.steam;
  if (use_steam_data) {
    // The prefix of Steam's own copy, in the library that holds it (Steam's folder when none
    // does); Proton makes it when it is missing.
    fs::path library = environment.game_library.value_or(steam);
    return library / "steamapps" / "compatdata" / std::to_string(kAppId);
  }
  // A prefix that belongs to a Steam shortcut for this game folder is used before the instance's
  // own.
  if (instance.config.game_folder) {
    if (auto shortcut = steam::shortcut_compat_dir(steam, environment.shortcuts,
                                                   *instance.config.game_folder)) {
      return shortcut;
    }
  }
  return instance.folder / "proton";
}

std::optional<launch::LaunchRequest> proton_request(const LaunchEnvironment& environment,
                                                    const instances::Instance& instance,
                                                    bool use_steam_data) {
  std::optional<fs::path> compat_data = proton_compat_data(environment, instance, use_steam_data);
  if (!compat_data) return std::nullopt;
  std::optional<ProtonTool> tool;
  if (environment.proton) tool = ProtonTool{*environment.proton, environment.runtime};
  // A data folder named after its app: Steam may map that app to another Proton.
  std::uint64_t app_id = 0;
  // A folder named "400" gives app 400, while "proton" doesn't parse and keeps the environment's
  // tool. Without the upper bound the cast would wrap: 4294967297 would ask about app 1.
  if (format::parse_u64(format::lossy_utf8(compat_data->filename().native()), app_id) &&
      app_id <= UINT32_MAX) {
    if (auto mapped =
            steam::steam_compat_tool(*environment.steam, static_cast<std::uint32_t>(app_id))) {
      // Folder and runtime change together, and a mapped tool is enough even with no Proton in the
      // environment.
      tool = ProtonTool{mapped->folder, mapped->runtime};
    }
  }
  if (!tool) return std::nullopt;
  // Steam is set here: proton_compat_data returns nothing without it.
  return launch::LaunchRequest{.proton = tool->proton,
                               .steam = *environment.steam,
                               .game = instance.game_dir(),
                               .compat_data = std::move(*compat_data),
                               .runtime = tool->runtime};
}

void PlaySession::started(const instances::Instance& instance, const launch::GameProcess& process,
                          bool save_swapped, bool wine, const PlayClock& clock) {
  // The steady time measures how long the run lasted; the wall time is compared with the crash
  // logs' file times.
  game = Game{.name = instance.name,
              .game_folder = instance.game_dir(),
              .started = clock.steady(),
              .started_wall = clock.wall(),
              .exited = process.exited(),
              .save_swapped = save_swapped,
              .wine = wine};
}

void LaunchEnvironment::read_steam_library() {
  // Cleared first, so a lost Steam folder or library leaves no old path behind.
  game_library.reset();
  main_save.reset();
  if (!steam) return;
  game_library = steam::steam_app_library(libraries.libraries(*steam), kAppId);
  if (game_library) main_save = steam::main_save_in_library(*game_library);
}

std::optional<std::filesystem::path> LaunchEnvironment::steam_install() const {
  if (!steam) return std::nullopt;
  std::filesystem::path install = steam::steam_app_install(*steam, steam::kGameAppId)
                                      .value_or(*steam / "steamapps" / "common" / "Geometry Dash");
  std::error_code ec;
  // Checks Steam's answer and the default folder alike; an error counts as no folder instead of
  // throwing.
  if (!std::filesystem::is_directory(install, ec)) return std::nullopt;
  return install;
}

}  // namespace orvik::app
