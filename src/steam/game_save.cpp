/*
 * Works out where the game's save folder lies, under a given home or inside the Proton prefix in
 * the Steam library that holds the game.
 */
#include "steam/game_save.h"

#include <string>

#include "gd/catalog_entry.h"
#include "platform/paths.h"
#include "steam/files.h"
#include "steam/library.h"
#include "steam/locate.h"

namespace orvik::steam {

std::optional<std::filesystem::path> proton_save_dir(const std::filesystem::path& steam) {
  auto library = steam_app_library(steam, gd::kGameAppId);
  if (!library) return std::nullopt;
  auto prefix = *library / "steamapps" / "compatdata" / std::to_string(gd::kGameAppId) / "pfx";
  // Only the prefix is checked; the save folder below it may not exist.
  if (!is_folder(prefix)) return std::nullopt;
  return prefix / "drive_c/users/steamuser/AppData/Local/GeometryDash";
}

std::optional<std::filesystem::path> native_save_dir(
    const std::optional<std::filesystem::path>& home) {
  // A given home settles the answer without a look at Steam or the disk.
  if (home) return *home / "Library" / "Application Support" / "GeometryDash";
  auto steam = steam_folder();
  if (!steam) return std::nullopt;
  return proton_save_dir(*steam);
}

}  // namespace orvik::steam
