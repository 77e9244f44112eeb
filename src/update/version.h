#pragma once

// The launcher's own three-part version number.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace orvik::update {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;

  // "1.2.3" or "v1.2.3"; leading zeros are fine, nothing else is.
  static std::expected<Version, std::string> from_str(std::string_view text);
  std::string fmt() const;

  friend auto operator<=>(const Version&, const Version&) = default;
};

// The version this program was built as.
Version current_version();

}  // namespace orvik::update
