#pragma once

#include <filesystem>
#include <optional>

namespace orvik::steam {

// Steam's folder: the first of the home folder's Steam folders (platform::steam_folder_candidates)
// that holds a "steamapps" folder, with links resolved. Reads HOME.
std::optional<std::filesystem::path> steam_folder();

// The same lookup for a given home folder (none when home is missing or empty).
std::optional<std::filesystem::path> steam_folder(const std::optional<std::filesystem::path>& home);

// "Your main save": the save of Steam's copy of the game as Proton runs it, in the library that
// holds the game. None when Steam, the game or its Proton prefix is missing. Reads HOME.
std::optional<std::filesystem::path> main_save_dir();

// The same for a given Steam folder.
std::optional<std::filesystem::path> main_save_dir(const std::filesystem::path& steam);

// The same for the library that holds the game: none until its Proton prefix exists.
std::optional<std::filesystem::path> main_save_in_library(const std::filesystem::path& library);

}  // namespace orvik::steam
