#pragma once

// The release feed: one JSON document on the launcher's web site naming the newest release.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "update/update_error.h"
#include "update/version.h"

namespace orvik::update {

// The archive this build installs from.
inline constexpr std::string_view kArchiveName = "orvik-linux-x86_64.zip";

struct Release {
  Version version;
  std::string url;
  std::string sha256;      // 64 lower-case hexadecimal digits
  std::uint64_t size = 0;  // 0: the length isn't compared

  friend bool operator==(const Release&, const Release&) = default;
};

std::expected<Release, std::string> parse_release(const nlohmann::json& feed);

// Blocking: asks https://{host}/download/latest.json. Check job only.
std::expected<Release, UpdateError> fetch_latest(std::string_view host = kSiteHost);

}  // namespace orvik::update
