#pragma once

#include <fmt/format.h>

#include <expected>
#include <string_view>

#include "parse_error.h"

namespace orvik::gd {

// Which build of the game. The order matters: the release table lists Windows first.
enum class GdPlatform { Windows, MacOs };

// "windows" or "macos" in any ASCII letter case; nothing is trimmed.
std::expected<GdPlatform, ParseError> platform_from_str(std::string_view text);

// "windows" or "macos", the form written to files.
std::string_view to_string(GdPlatform platform);
// "Windows" or "MacOs", the label of generic option widgets.
std::string_view debug_name(GdPlatform platform);

}  // namespace orvik::gd

template <>
struct fmt::formatter<orvik::gd::GdPlatform> : fmt::formatter<std::string_view> {
  auto format(orvik::gd::GdPlatform p, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(orvik::gd::to_string(p), ctx);
  }
};
