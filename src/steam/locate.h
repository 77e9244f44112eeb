#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace orvik::steam {

// Steam's folder under the home folder, when it holds a "steamapps" folder. Reads HOME.
std::optional<std::filesystem::path> steam_folder();

// The same lookup for a given home folder (none when home is missing or empty).
std::optional<std::filesystem::path> steam_folder(std::optional<std::string_view> home);

}  // namespace orvik::steam
