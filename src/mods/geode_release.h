#pragma once

// The newest Geode loader build for a game version and platform.

#include <expected>
#include <optional>
#include <string>

#include "gd/platform.h"
#include "gd/version.h"
#include "mods/geode_error.h"
#include "mods/geode_server.h"

namespace orvik::mods {

struct GeodeRelease {
  std::string version;  // exactly as Geode's API gives it
  std::string url;
  std::string hash;  // SHA-256, lower-case hexadecimal
  bool prerelease = false;

  friend bool operator==(const GeodeRelease&, const GeodeRelease&) = default;
};

// One question to Geode's API; none when it has no release for these filters.
std::expected<std::optional<GeodeRelease>, GeodeError> latest_geode(const gd::GdVersion& version,
                                                                    gd::GdPlatform platform,
                                                                    bool prerelease,
                                                                    const GeodeServer& server = {});

// A stable build, else a prerelease. For macOS builds the installer package published on the
// code host takes the place of the API's download.
std::expected<std::optional<GeodeRelease>, GeodeError> fetch_latest_geode(
    const gd::GdVersion& version, gd::GdPlatform platform, const GeodeServer& server = {});

}  // namespace orvik::mods
