#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/game_app.h"

namespace orvik::steam {

// Geometry Dash's Steam app.
inline constexpr std::uint32_t kGameAppId = platform::kGameAppId;

// Steam makes a library per drive, so a machine has a handful. Every library is looked into on
// the two-second refresh, which runs on the window's thread: a list longer than this is not
// Steam's, and the rest of it is left unread.
inline constexpr std::size_t kMaxSteamLibraries = 256;

// Steam's library folders: the Steam folder first, then every "path" of
// steamapps/libraryfolders.vdf not already listed, in file order, as written in the file, up to
// kMaxSteamLibraries in all.
std::vector<std::filesystem::path> steam_libraries(const std::filesystem::path& steam);

// The first library whose manifest of the app names a non-empty install folder.
std::optional<std::filesystem::path> steam_app_library(const std::filesystem::path& steam,
                                                       std::uint32_t app_id);

// The install folder an app's manifest names, from the first library that has one. The
// folder is not checked for existence.
std::optional<std::filesystem::path> steam_app_install(const std::filesystem::path& steam,
                                                       std::uint32_t app_id);

// Loose sameness of two library paths: backslashes as slashes, trailing slashes dropped,
// Unicode lower case.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace orvik::steam
