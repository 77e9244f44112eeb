#pragma once

#include <cstdint>
#include <string_view>

namespace tovu_text::segment {

inline constexpr std::uint8_t kNoWordClass = 255;

// The word break class of the first character of `rest` that is not Extend, Format or ZWJ;
// kNoWordClass when there is none. The look-ahead of rules WB6, WB7b and WB12.
std::uint8_t next_significant_class(std::string_view rest);

}  // namespace tovu_text::segment
