#pragma once

#include <fmt/format.h>

#include <compare>
#include <cstdint>
#include <expected>
#include <string_view>

#include "parse_error.h"

namespace orvik::gd {

// A Steam depot manifest number: one exact set of game files.
struct ManifestId {
  std::uint64_t value = 0;

  // Decimal digits only; leading zeros are fine.
  static std::expected<ManifestId, ParseError> from_str(std::string_view text);

  friend bool operator==(ManifestId, ManifestId) = default;
  friend auto operator<=>(ManifestId, ManifestId) = default;
};

}  // namespace orvik::gd

template <>
struct fmt::formatter<orvik::gd::ManifestId> : fmt::formatter<std::uint64_t> {
  auto format(orvik::gd::ManifestId id, format_context& ctx) const {
    return fmt::formatter<std::uint64_t>::format(id.value, ctx);
  }
};
