#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvik::mods {

// Two lower-case hexadecimal digits per byte, in order, nothing between them.
std::string hex(std::span<const std::uint8_t> bytes);
std::string hex(std::string_view bytes);

}  // namespace orvik::mods
