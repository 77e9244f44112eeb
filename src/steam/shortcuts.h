#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The Steam client's non-Steam shortcuts, read from each user's byte-coded shortcuts.vdf.
namespace orvik::steam {

struct SteamShortcut {
  // The program path, surrounding double quotes removed.
  std::string exe;
  std::uint32_t app_id = 0;

  bool operator==(const SteamShortcut&) const = default;
};

// The shortcuts of one shortcuts.vdf, in file order. Reading stops at the first malformed
// entry; shortcuts completed before it are kept.
std::vector<SteamShortcut> parse_shortcuts(std::string_view bytes);

// The shortcuts of every user under steam/userdata.
std::vector<SteamShortcut> steam_shortcuts(const std::filesystem::path& steam);

// The Proton data folder (steamapps/compatdata/<app id>) of the first shortcut whose program
// lies directly in game_folder and whose data folder exists.
std::optional<std::filesystem::path> shortcut_compat_dir(const std::filesystem::path& steam,
                                                         std::span<const SteamShortcut> shortcuts,
                                                         const std::filesystem::path& game_folder);

}  // namespace orvik::steam
