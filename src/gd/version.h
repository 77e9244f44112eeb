#pragma once

#include <fmt/format.h>

#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "parse_error.h"

namespace orvik::gd {

// A game version as the game writes it: 2.2081, 1.900. The fraction keeps its leading zeros
// and drops its trailing ones, so 2.2, 2.20 and 2.200 are one value and 2.02 is another.
struct GdVersion {
  std::uint16_t major = 0;
  std::string fraction;  // ASCII digits, no trailing '0', possibly empty

  // Nothing is trimmed; callers trim.
  static std::expected<GdVersion, ParseError> from_str(std::string_view text);

  // "2.2", "1.9", "2.0".
  std::string to_string() const;
  // The same text written into `room`, none when it doesn't fit: the instance table's filter
  // asks it of every instance in every frame.
  std::optional<std::string_view> write_text(std::span<char> room) const;
  // GdVersion { major: 2, fraction: "2" }
  std::string debug() const;

  // Decimal order: major numerically, then the fraction digits as a string, where a prefix
  // is smaller. With trailing zeros gone this is the order of the decimal numbers.
  friend bool operator==(const GdVersion&, const GdVersion&) = default;
  friend std::strong_ordering operator<=>(const GdVersion&, const GdVersion&) = default;
};

// True for versions older than 2.2: their macOS builds can't be launched and keep their
// save elsewhere.
bool is_before_2_2(const GdVersion& version);

}  // namespace orvik::gd

template <>
struct fmt::formatter<orvik::gd::GdVersion> : fmt::formatter<std::string_view> {
  auto format(const orvik::gd::GdVersion& v, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(v.to_string(), ctx);
  }
};
