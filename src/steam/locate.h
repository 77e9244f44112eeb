#pragma once

#include <filesystem>
#include <optional>

namespace orvik::steam {

// Steam's folder: the first of the home folder's Steam folders (platform::steam_folder_candidates)
// that holds a "steamapps" folder, with links resolved. Reads HOME.
std::optional<std::filesystem::path> steam_folder();

// The same lookup for a given home folder (none when home is missing or empty).
std::optional<std::filesystem::path> steam_folder(const std::optional<std::filesystem::path>& home);

}  // namespace orvik::steam
