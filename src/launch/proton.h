#pragma once

// Starting a Windows build through Steam's Proton, with the Steam Linux runtime when present.

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "fs/files.h"
#include "platform/process.h"

namespace orvik::launch {

inline constexpr std::string_view kProtonName = "Proton - Experimental";

struct LaunchRequest {
  std::filesystem::path proton;
  std::filesystem::path steam;
  std::filesystem::path game;
  std::filesystem::path compat_data;
  std::optional<std::filesystem::path> runtime = std::nullopt;
};

// Steam installs its tools into whichever library the player made the default, so both are
// looked for in every library of Steam's, Steam's own folder first.
// steamapps/common/"Proton - Experimental" when it holds its "proton" script.
std::optional<std::filesystem::path> find_proton(const std::filesystem::path& steam);
// steamapps/common/SteamLinuxRuntime_4 when it holds its "_v2-entry-point".
std::optional<std::filesystem::path> find_runtime(const std::filesystem::path& steam);

// Leaves an existing steam_appid.txt alone, whatever it holds.
std::expected<void, orvik::fs::IoError> write_app_id_file(
    const std::filesystem::path& game_folder);

// Proton's command for the request: through the runtime's entry point when there is one.
platform::Command proton_command(const LaunchRequest& request);

}  // namespace orvik::launch
