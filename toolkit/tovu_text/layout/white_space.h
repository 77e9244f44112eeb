#pragma once

#include <cstddef>
#include <string_view>

#include "common/utf8.h"

namespace tovu_text::layout {

// The Unicode White_Space property.
constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The end of text[start, end) without its trailing white space.
inline std::size_t trim_trailing_white_space(std::string_view text, std::size_t start,
                                             std::size_t end) {
  while (end > start) {
    const std::size_t at = common::utf8::previous_char_start(text, end);
    if (at < start || !is_white_space(common::utf8::decode(text, at).c)) break;
    end = at;
  }
  return end;
}

}  // namespace tovu_text::layout
