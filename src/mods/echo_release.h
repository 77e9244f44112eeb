#pragma once

// Echo's two release feeds: the Geode-mod builds, one per game version, and the DLL build.

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gd/version.h"

namespace orvik::mods {

// Echo's web site. Tests point it at a loopback server.
struct EchoSite {
  std::string address = "https://orvik.app";  // scheme and host, no final slash
};

struct EchoRelease {
  std::string version;  // without leading "v"s
  std::optional<std::string> description;
  std::string url;     // always on Echo's web site
  std::string sha256;  // 64 lower-case hexadecimal digits

  bool operator==(const EchoRelease&) const = default;
};

// A Geode-mod build and the game version text it is made for.
struct GeodeEchoRelease {
  std::string gd;
  EchoRelease release;

  bool operator==(const GeodeEchoRelease&) const = default;
};

struct EchoReleases {
  std::vector<GeodeEchoRelease> geode;  // in feed order
  std::optional<EchoRelease> dll;

  // The build whose game version text is exactly the version's: 2.2 matches "2.2" only.
  const EchoRelease* for_geode(const gd::GdVersion& version) const;
};

// The build described by v, its download address under `url_key`; none when a member is
// missing, the digest is no SHA-256 or the address is off Echo's web site.
std::optional<EchoRelease> release(const nlohmann::json& v, std::string_view url_key,
                                   const EchoSite& site = {});
// The root when it is a build, then every object member that is one, by member name.
std::vector<GeodeEchoRelease> parse_geode_manifest(const nlohmann::json& root,
                                                   const EchoSite& site = {});
// Both feeds; fails with "{feed address}: {error}" when either can't be read. Malformed feeds
// only give fewer builds.
std::expected<EchoReleases, std::string> fetch_echo_releases(const EchoSite& site = {});

}  // namespace orvik::mods
