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

// Library/Application Support/GeometryDash under a home folder: where the macOS game keeps its
// save, and where older launchers kept per-instance macOS saves in an instance's own home.
// The save the game itself uses on this system is steam::main_save_dir.
std::filesystem::path native_save_dir(const std::filesystem::path& home);

// The game's save inside the Proton prefix of a Steam library.
std::filesystem::path proton_save_dir(const std::filesystem::path& library);
// The game's save inside a Proton data folder (what STEAM_COMPAT_DATA_PATH names).
std::filesystem::path prefix_save_dir(const std::filesystem::path& compat_data);

}  // namespace orvik::platform
