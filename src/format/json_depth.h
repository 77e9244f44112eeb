#pragma once

#include <cstddef>
#include <string_view>

namespace orvik::format {

// Deeper than this, a JSON text is not one the launcher reads or writes back: nothing it
// knows nests beyond a few levels, and writing a value back recurses once per level.
inline constexpr std::size_t kJsonDepthLimit = 64;

// Whether no array or object in the text opens deeper than `limit` levels. Brackets inside
// strings don't count; the text need not be valid JSON.
bool json_nests_within(std::string_view text, std::size_t limit = kJsonDepthLimit);

}  // namespace orvik::format
