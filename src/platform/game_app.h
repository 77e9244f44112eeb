#pragma once

#include <cstdint>
#include <string_view>

namespace orvik::platform {

// The game's Steam app id, as a number and as the text Steam's folders and variables hold.
inline constexpr std::uint32_t kGameAppId = 322170;
inline constexpr std::string_view kGameAppIdText = "322170";

}  // namespace orvik::platform
