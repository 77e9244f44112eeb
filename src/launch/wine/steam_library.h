#pragma once

// The Steam library inside the launcher's Wine prefix. Steam for Windows only starts the game
// from its own library, so an instance's game files are copied into the place Steam expects
// (steamapps/common/Geometry Dash), Steam's own copy set aside once, and a marker names the
// instance that is in place.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>

#include "fs/files.h"
#include "platform/game_app.h"
#include "platform/host/processes.h"

namespace orvik::launch::wine {

using IoError = orvik::fs::IoError;

inline constexpr std::string_view kGameAppId = platform::kGameAppIdText;
inline constexpr std::string_view kGamePlace = "common/Geometry Dash";
inline constexpr std::string_view kSteamsOwnCopy = "common/Geometry Dash (Steam)";
inline constexpr std::string_view kInstanceMarker = ".orvik-instance";
inline constexpr std::string_view kAppManifest = "appmanifest_322170.acf";

struct SteamLibrary {
  std::filesystem::path steamapps;

  // The library of Steam for Windows in the prefix.
  static SteamLibrary in_prefix(const std::filesystem::path& prefix);

  // Makes the game place a copy of game_folder marked with name. Skipped when the place holds
  // that instance already with the same files (path, size and modification time).
  std::expected<void, IoError> put_instance(const std::filesystem::path& game_folder,
                                            std::string_view name) const;
  // Writes an app manifest that makes Steam install the game.
  std::expected<void, IoError> queue_gd_install() const;
  // Steam reports the game fully installed and its executable is there.
  bool has_gd() const;
  // A manifest is there but the game is not installed yet.
  bool is_installing_gd() const;

  static constexpr std::array<std::string_view, 2> applaunch_args() {
    return {"-applaunch", kGameAppId};
  }
};

// The process's command line runs the game from a Steam library's game place.
bool runs_steam_library_game(const platform::host::ProcessInfo& process);
// Whether a process of the prefix runs the game from the prefix library's game place.
bool steam_gd_running_in(std::span<const platform::host::ProcessInfo> processes,
                         const std::filesystem::path& prefix);
// The same, in the process list of a /proc-like folder.
bool is_steam_gd_running(const std::filesystem::path& prefix,
                         const std::filesystem::path& proc = platform::host::kProcFolder);

// Copies a game folder: names starting with "." (but Echo's ".echo") and "steam_appid.txt"
// (any case) are left out at every depth; links are followed; each file keeps its permission bits
// and time.
std::expected<void, IoError> copy_game(const std::filesystem::path& source,
                                       const std::filesystem::path& target);

}  // namespace orvik::launch::wine
