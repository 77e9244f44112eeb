#pragma once

// Adding a Geode mod archive the user picked on disk to a game folder.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "gd/version.h"
#include "mods/geode_error.h"

namespace orvik::mods {

// Files larger than this are not read.
inline constexpr std::uint64_t kModFileCap = 209'715'200;

struct AddedGeodeMod {
  std::string id;
  std::string name;               // the id when the manifest has none
  std::optional<std::string> gd;  // the manifest's game version for the instance's platform
  bool gd_matches = false;        // "*", or the instance's version in either spelling
};

// Checks that the file is a Geode mod with a valid id and copies it into the game's mods folder
// as "{id}.geode", replacing an older copy. Mods made for another game version are added too:
// gd_matches lets the caller warn. Main thread; reads the whole file.
std::expected<AddedGeodeMod, GeodeError> add_geode_mod_file(const std::filesystem::path& game,
                                                            const std::filesystem::path& file,
                                                            const gd::GdVersion& gd, bool mac);

}  // namespace orvik::mods
