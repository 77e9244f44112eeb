#pragma once

#include <cstdint>

namespace tovu_core::input {

// A physical key position, 0 to 115. The window shell assigns the values; above it they are
// opaque except for Unidentified.
enum class KeyCode : std::uint8_t { Unidentified = 115 };

inline constexpr std::uint8_t KEY_CODE_COUNT = 116;

}  // namespace tovu_core::input
