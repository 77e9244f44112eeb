/*
 * Converts platforms to and from their text forms. Parsing ignores ASCII case, so it accepts what
 * either of the two writers produces.
 */
#include "gd/platform.h"

#include <algorithm>

namespace orvik::gd {
namespace {

// Only A to Z are folded, independent of locale; other bytes must match exactly, and texts of
// different lengths are unequal.
bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

std::expected<GdPlatform, ParseError> platform_from_str(std::string_view text) {
  if (equals_ascii_nocase(text, "windows")) return GdPlatform::Windows;
  if (equals_ascii_nocase(text, "macos")) return GdPlatform::MacOs;
  return std::unexpected(ParseError(fmt::format("unknown platform \"{}\"", text)));
}

std::string_view to_string(GdPlatform platform) {
  return platform == GdPlatform::Windows ? "windows" : "macos";
}

std::string_view debug_name(GdPlatform platform) {
  return platform == GdPlatform::Windows ? "Windows" : "MacOs";
}

}  // namespace orvik::gd
