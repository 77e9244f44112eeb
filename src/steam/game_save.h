#pragma once

#include <filesystem>
#include <optional>

// The game's own save folder needs Steam's libraries, so it is resolved here rather than with
// the other home-relative folders in platform/paths.
namespace orvik::steam {

// Without a home: the game's own save, the one Proton keeps for Steam's copy of the game in
// the library that holds it; nothing when Steam, the game or its prefix is missing.
// With a home (an instance's own home folder): Library/Application Support/GeometryDash
// under it, where older launchers kept per-instance macOS saves.
std::optional<std::filesystem::path> native_save_dir(
    const std::optional<std::filesystem::path>& home = std::nullopt);

// The Proton save of the game in the Steam folder's libraries, as native_save_dir finds it.
std::optional<std::filesystem::path> proton_save_dir(const std::filesystem::path& steam);

}  // namespace orvik::steam
