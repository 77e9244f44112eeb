#pragma once

// UTF-8 stepping for the text engine. Text arrives as bytes that are not guaranteed to be
// well-formed, so decoding is total: every byte that does not start a well-formed sequence
// (Unicode table 3-7) decodes alone as U+FFFD. Character starts are then all bytes that are
// not continuation bytes, plus continuation bytes that no well-formed sequence covers.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovu_text::unicode::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t c;
  std::uint32_t length;  // bytes, 1 to 4
};

inline bool is_continuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// The character starting at byte i; i must be inside the text.
inline Decoded decode(std::string_view text, std::size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + i;
  const std::size_t left = text.size() - i;
  const unsigned b0 = p[0];
  if (b0 < 0x80) return {b0, 1};
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (left >= 2 && is_continuation(p[1])) return {((b0 & 0x1F) << 6) | (p[1] & 0x3F), 2};
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    // E0 needs A0..BF next (no overlongs), ED needs 80..9F (no surrogates).
    const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
    if (left >= 3 && p[1] >= lo && p[1] <= hi && is_continuation(p[2]))
      return {((b0 & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3F), 3};
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
    if (left >= 4 && p[1] >= lo && p[1] <= hi && is_continuation(p[2]) && is_continuation(p[3]))
      return {((b0 & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3F),
              4};
  }
  return {kReplacement, 1};
}

// The start of the character that holds byte i; i itself when it starts one or is the end.
inline std::size_t char_start(std::string_view text, std::size_t i) {
  if (i >= text.size() || !is_continuation(static_cast<unsigned char>(text[i]))) return i;
  for (std::size_t back = 1; back <= 3 && back <= i; ++back) {
    std::size_t j = i - back;
    if (is_continuation(static_cast<unsigned char>(text[j]))) continue;
    return j + decode(text, j).length > i ? j : i;
  }
  return i;
}

inline bool is_char_boundary(std::string_view text, std::size_t i) {
  return i <= text.size() && char_start(text, i) == i;
}

// The start of the character that ends at character boundary i (i > 0).
inline std::size_t previous_char_start(std::string_view text, std::size_t i) {
  return char_start(text, i - 1);
}

}  // namespace tovu_text::unicode::utf8
