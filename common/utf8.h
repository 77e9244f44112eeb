#pragma once

// UTF-8 for the toolkit and the launcher alike. Text arrives as bytes that are not guaranteed to
// be well-formed, so decoding is total: each ill-formed sequence decodes as one U+FFFD standing
// for its maximal subpart (the longest start of a well-formed sequence, at least one byte; Unicode
// chapter 3, "U+FFFD Substitution of Maximal Subparts"). A label, a field and a file name then
// show the same bytes the same way. Character starts are all bytes that are not continuation
// bytes, plus the continuation bytes that no sequence or subpart before them covers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t c;            // U+FFFD when not valid
  std::uint32_t length;  // bytes, 1 to 4; for an ill-formed sequence its maximal subpart
  bool valid;
};

inline bool is_continuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// Bytes of the maximal subpart of the ill-formed sequence at p (left bytes remain), 1 to 3.
inline std::uint32_t maximal_subpart(const unsigned char* p, std::size_t left) {
  const unsigned b0 = p[0];
  std::uint32_t need;
  unsigned lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  std::uint32_t n = 1;
  while (n < need && n < left) {
    const unsigned char b = p[n];
    if (n == 1 ? (b < lo || b > hi) : !is_continuation(b)) break;
    ++n;
  }
  return n;
}

// The character starting at byte i; i must be inside the text. The second byte's range rules
// out overlong forms, surrogates and values past U+10FFFF (Unicode table 3-7).
inline Decoded decode(std::string_view text, std::size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + i;
  const std::size_t left = text.size() - i;
  const unsigned b0 = p[0];
  if (b0 < 0x80) return {b0, 1, true};
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (left >= 2 && is_continuation(p[1])) return {((b0 & 0x1F) << 6) | (p[1] & 0x3F), 2, true};
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
    if (left >= 3 && p[1] >= lo && p[1] <= hi && is_continuation(p[2])) {
      return {((b0 & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3F), 3, true};
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
    if (left >= 4 && p[1] >= lo && p[1] <= hi && is_continuation(p[2]) && is_continuation(p[3])) {
      return {((b0 & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3F),
              4, true};
    }
  }
  return {kReplacement, maximal_subpart(p, left), false};
}

// The start of the character that holds byte i; i itself when it starts one or is the end.
inline std::size_t char_start(std::string_view text, std::size_t i) {
  if (i >= text.size() || !is_continuation(static_cast<unsigned char>(text[i]))) return i;
  for (std::size_t back = 1; back <= 3 && back <= i; ++back) {
    const std::size_t j = i - back;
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

// Appends one Unicode scalar value.
inline void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace common::utf8
