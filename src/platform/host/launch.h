#pragma once

// Starting the macOS build of the game from its folder.

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/process.h"

// host: the Linux layer of the launcher's macos module.
namespace orvik::platform::host {

inline constexpr std::string_view kGameExecutable =
    "Geometry Dash.app/Contents/MacOS/Geometry Dash";

// The game's executable in the game folder, run from that folder with SteamAppId set; not
// started yet.
Command command(const std::filesystem::path& game_folder);

// Makes a downloaded executable runnable: when none of its execute bits is set, sets all
// three. Fails with the system's error, also when the executable is missing.
std::expected<void, std::error_code> prepare(const std::filesystem::path& game_folder);

}  // namespace orvik::platform::host
