#pragma once

// The two web requests every Geode caller makes, and the game version as Geode's API writes it.

#include <expected>
#include <string>
#include <string_view>

#include "gd/version.h"
#include "mods/geode_error.h"
#include "net/request.h"

namespace orvik::mods {

// Where the Geode callers send their questions. Tests point both at a loopback server.
struct GeodeServer {
  // The Geode web API; ends in "/v1".
  std::string api = "https://api.geode-sdk.org/v1";
  // The code host's release API, where the macOS installer package is published.
  std::string releases = "https://api.github.com";
};

// A text request: 30 seconds, error statuses are answers, at most 10 MiB.
std::expected<std::string, GeodeError> get_text(std::string address, net::QueryPairs query = {});
// A download request: 300 seconds, error statuses fail, at most 200 MiB.
std::expected<std::string, GeodeError> download(std::string address);

// The text percent-encoded as one path segment: only letters, digits and "-._~" stay as they are,
// so an outside value can't add segments, a query or a fragment to an address.
std::string path_segment(std::string_view text);

// The version as Geode's API expects it: as displayed, except that 2.2 is "2.200".
std::string server_gd(const gd::GdVersion& version);

}  // namespace orvik::mods
