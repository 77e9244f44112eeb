#pragma once

// Installing Geode mods from Geode's API with their required dependencies, and the one writer
// of mod archives into a game folder.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gd/version.h"
#include "mods/geode_error.h"
#include "mods/geode_server.h"

namespace orvik::mods {

// The most mods one install fetches, the requested one included.
inline constexpr std::size_t kMaxInstallMods = 64;

struct ModDependency {
  std::string id;
  std::string version;  // empty when the API gives none
  bool required = false;

  friend bool operator==(const ModDependency&, const ModDependency&) = default;
};

// One downloadable version of a mod as Geode's API describes it.
struct GeodeModVersion {
  std::string id;
  std::string name;
  std::string version;
  std::string download_link;
  std::string hash;  // SHA-256, lower-cased when read
  std::vector<ModDependency> dependencies;
};

// An archive to write: the mod's id names the file, the hash is what its bytes must digest to.
struct ModArchive {
  std::string id;
  std::string bytes;
  std::string hash;
};

// Letters, digits, "-" and "_" in non-empty pieces joined by single dots. Nothing else may name
// a file in the mods folder.
bool is_mod_id(std::string_view text);

// geode_dir(game) / "geode/mods".
std::filesystem::path geode_mods_dir(const std::filesystem::path& game);

// The "platforms" value Geode's API filters by: "win", or for a macOS build the processor this
// launcher was built for.
std::string_view api_platform(bool mac);

// One version of a mod: the pinned one, else the newest for the game version and platform.
// None when the API has no version for these filters. Blocks: job threads only.
std::expected<std::optional<GeodeModVersion>, GeodeError> fetch_geode_mod_version(
    std::string_view id, const std::optional<std::string>& version, const gd::GdVersion& gd,
    bool mac, const GeodeServer& server = {});

// The mod and its required dependencies, depth first, leaving out what the mods folder has.
// Nothing is written until every archive is downloaded and verified. The installed mods'
// names, the requested one first. Blocks: job threads only.
std::expected<std::vector<std::string>, GeodeError> install_geode_mod(
    const std::filesystem::path& game, std::string_view id, const gd::GdVersion& gd, bool mac,
    const GeodeServer& server = {});

// Every archive is checked (id and digest) before the first one is written.
std::expected<void, GeodeError> write_geode_mods(const std::filesystem::path& mods_dir,
                                                 const std::vector<ModArchive>& archives);

// "{id}.geode" through "{id}.geode.orvik-partial" and a rename, replacing an older copy.
std::expected<void, GeodeError> write_geode_mod(const std::filesystem::path& mods_dir,
                                                std::string_view id, std::string_view bytes);

}  // namespace orvik::mods
