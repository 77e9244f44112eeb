#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>

namespace tovu_text {

// A four-byte OpenType tag, bytes in file order. Ordering follows the bytes in turn, which is
// the order of the big-endian 32-bit value.
struct Tag {
  std::array<std::uint8_t, 4> bytes{};

  constexpr Tag() = default;
  constexpr explicit Tag(const char (&s)[5])
      : bytes{static_cast<std::uint8_t>(s[0]), static_cast<std::uint8_t>(s[1]),
              static_cast<std::uint8_t>(s[2]), static_cast<std::uint8_t>(s[3])} {}
  constexpr static Tag from_u32(std::uint32_t v) {
    Tag t;
    t.bytes = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    return t;
  }
  constexpr std::uint32_t to_u32() const {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
  }

  constexpr auto operator<=>(const Tag&) const = default;

  // Four characters; bytes outside printable ASCII show as ".".
  std::string to_string() const;
};

}  // namespace tovu_text
