#pragma once

// The launcher's picture: the window icon and the title bar's image share these pixels.

#include <cstdint>
#include <vector>

namespace orvik::ui::window {

inline constexpr std::uint32_t kIconSide = 64;

// kIconSide × kIconSide RGBA, rows top to bottom, straight alpha.
std::vector<std::uint8_t> icon_pixels();

}  // namespace orvik::ui::window
