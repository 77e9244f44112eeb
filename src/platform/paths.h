#pragma once

#include <filesystem>
#include <optional>
#include <vector>

// The one place that turns the home folder into the launcher's folders, where Linux programs
// keep them. Every caller that needs a home-relative folder goes through here.
namespace orvik::platform {

// HOME when it is set and not empty.
std::optional<std::filesystem::path> home_dir();

// $XDG_DATA_HOME/orvik when XDG_DATA_HOME is an absolute path, else ~/.local/share/orvik;
// nothing when neither can be had.
std::optional<std::filesystem::path> data_dir();

// The folders Steam for Linux may live in, in the order they are tried: its own install, the
// ~/.steam/steam link, the Flatpak install. Empty without a home folder.
std::vector<std::filesystem::path> steam_folder_candidates();
std::vector<std::filesystem::path> steam_folder_candidates(
    const std::optional<std::filesystem::path>& home);

// Without a home: the game's own save, the one Proton keeps for Steam's copy of the game in
// the library that holds it; nothing when Steam, the game or its prefix is missing.
// With a home (an instance's own home folder): Library/Application Support/GeometryDash
// under it, where older launchers kept per-instance macOS saves.
std::optional<std::filesystem::path> native_save_dir(
    const std::optional<std::filesystem::path>& home = std::nullopt);

// The Proton save of the game in the Steam folder's libraries, as native_save_dir finds it.
std::optional<std::filesystem::path> proton_save_dir(const std::filesystem::path& steam);

}  // namespace orvik::platform
