/*
 * Decides which folder holds a game's DLL mods from the loader files and the takeover marker found
 * on disk at each call.
 */
#include "mods/mods_folder.h"

#include <system_error>

#include "mods/orvik_loader.h"

namespace orvik::mods {

namespace sfs = std::filesystem;

bool has_mega_hack(const sfs::path& game_folder) {
  std::error_code ec;
  return sfs::is_regular_file(game_folder / "hackpro.dll", ec) &&
         sfs::is_regular_file(game_folder / "hackproldr.dll", ec);
}

std::optional<ModsFolder> find_mods_folder(const sfs::path& game_folder) {
  const bool mega_hack = has_mega_hack(game_folder);
  // With Mega Hack present, the launcher's loader alone isn't enough: until the takeover is
  // marked, "extensions" stays the answer.
  if (has_orvik_loader(game_folder) && (!mega_hack || has_taken_over_extensions(game_folder))) {
    return ModsFolder{game_folder / kOwnModsFolder, true};
  }
  if (mega_hack) return ModsFolder{game_folder / kExtensionsFolder, false};
  return std::nullopt;
}

}  // namespace orvik::mods
