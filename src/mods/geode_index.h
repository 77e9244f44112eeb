#pragma once

// One page of the Geode index: the mods that fit a game version and platform, most downloaded
// first, optionally filtered by a search text.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gd/version.h"
#include "mods/geode_error.h"
#include "mods/geode_server.h"

namespace orvik::mods {

inline constexpr std::uint32_t kIndexPageSize = 20;
// A mod's developers past these are not read: a row names the first and counts the others.
inline constexpr std::size_t kIndexDevelopersKept = 64;

struct IndexMod {
  std::string id;
  std::string name;
  std::vector<std::string> developers;  // display names
  std::optional<std::string> description;
  std::string version;  // of the mod's first listed version
  std::uint64_t download_count = 0;

  friend bool operator==(const IndexMod&, const IndexMod&) = default;
};

struct IndexPage {
  std::vector<IndexMod> mods;  // in the API's order
  std::uint64_t total = 0;     // all matching mods, as the API counts them
};

// Blocks: job threads only.
std::expected<IndexPage, GeodeError> search_geode_index(const gd::GdVersion& gd, bool mac,
                                                        std::string_view query, std::uint32_t page,
                                                        const GeodeServer& server = {});

// One element of the answer's list; none when it lacks an id, a version or any versions.
std::optional<IndexMod> index_mod(const nlohmann::json& element);

}  // namespace orvik::mods
