#pragma once

#include <filesystem>
#include <optional>

namespace orvik::mods {

// The folder an instance's DLL mods live in.
struct ModsFolder {
  std::filesystem::path path;
  bool own = false;  // the launcher's "orvik-mods", else Mega Hack's "extensions"

  bool operator==(const ModsFolder&) const = default;
};

// Both of Mega Hack's files are present (links to files count).
bool has_mega_hack(const std::filesystem::path& game_folder);
std::optional<ModsFolder> find_mods_folder(const std::filesystem::path& game_folder);

}  // namespace orvik::mods
