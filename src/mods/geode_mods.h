#pragma once

// The Geode mods installed in a game folder, read from their archives' manifests, and the two
// switches per mod that the Geode loader keeps in its state file under the save folder.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fs/files.h"
#include "mods/mod_error.h"

namespace orvik::mods {

// The most of an archive's "mod.json" that is read, and of its "about.md".
inline constexpr std::uint64_t kManifestCap = 1'048'576;
inline constexpr std::uint64_t kAboutCap = 262'144;

struct ModLink {
  std::string key;
  std::string text;
  friend bool operator==(const ModLink&, const ModLink&) = default;
};

struct ManifestDependency {
  std::string id;
  std::string version;  // may be empty
  friend bool operator==(const ManifestDependency&, const ManifestDependency&) = default;
};

// What a manifest gives.
struct GeodeModInfo {
  std::string id;
  std::string name;
  std::string version;  // may be empty
  std::vector<std::string> developers;
  std::optional<std::string> description;
  std::vector<std::string> tags;
  std::optional<std::string> geode;
  std::optional<std::string> gd;  // for the platform of the mod's folder
  std::vector<ManifestDependency> dependencies;
  std::vector<ModLink> links;

  friend bool operator==(const GeodeModInfo&, const GeodeModInfo&) = default;
};

// An archive's modification time, to the nanosecond.
struct ModTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  friend bool operator==(const ModTime&, const ModTime&) = default;
};

// One installed mod as the screens show it.
struct GeodeMod {
  GeodeModInfo info;
  std::optional<ModTime> modified;
  std::uint64_t size = 0;
  bool enabled = true;  // the loader loads it
  bool pinned = false;  // shown first in the mod grid
};

// The installed mods of game folders, with each parsed manifest cached by the archive's full
// path and size and modification time: the listing runs every refresh on the main thread, and
// an unchanged archive is never reopened.
class GeodeModsReader {
 public:
  // Sorted by the lower-cased name, then the id. No mods folder lists nothing; a folder that
  // can't be listed fails. An archive that can't be read as a mod is left out silently.
  std::expected<std::vector<GeodeMod>, fs::IoError> list(const std::filesystem::path& game,
                                                         const std::filesystem::path& save);

  // How many archives listings have opened, for checking that the cache holds.
  std::uint64_t archives_opened() const { return archives_opened_; }

 private:
  struct Metadata {
    GeodeModInfo info;
    std::string sort_name;  // the lower-cased name, worked out once per parse
    std::optional<ModTime> modified;
    std::uint64_t size = 0;
  };
  std::unordered_map<std::string, Metadata> cache_;
  std::uint64_t archives_opened_ = 0;
};

// The mod's "about.md", from "{id}.geode" in the game's mods folder; none on any failure.
std::optional<std::string> read_about(const std::filesystem::path& game, std::string_view id);

// The switches, each one member of the loader's "saved.json" written crash-safely with every
// other member kept.
std::expected<void, ModError> set_geode_mod_enabled(const std::filesystem::path& save,
                                                    std::string_view id, bool on);
std::expected<void, ModError> set_geode_mod_pinned(const std::filesystem::path& save,
                                                   std::string_view id, bool pinned);
std::expected<void, ModError> set_saved_bool(const std::filesystem::path& save,
                                             std::string_view key, bool value);

// The parsed "mod.json" of the archive in these bytes; none when there is no readable one.
std::optional<nlohmann::json> mod_json(std::string_view archive);

// None when the manifest has no string "id". The platform key is "win" or "mac".
std::optional<GeodeModInfo> mod_from_json(const nlohmann::json& manifest,
                                          std::string_view platform_key);

// The manifest's game version for the platform: a text "gd" for all of them, or the platform's
// member of a "gd" object.
std::optional<std::string> gd_for(const nlohmann::json& manifest, std::string_view platform_key);

}  // namespace orvik::mods
