#pragma once

#include <optional>

namespace tovu_text::unicode {

// The same answer as bidi_mirroring_glyph from the binary search alone, with no bitmap in
// front; tests hold that answer to this one for every code point.
namespace plain {
std::optional<char32_t> bidi_mirroring_glyph(char32_t c);
}  // namespace plain

namespace detail {
// False for every character without a mirror, and for most others too.
bool may_mirror(char32_t c);
}  // namespace detail

// The mirrored counterpart of a character (BidiMirroring.txt of Unicode 16.0), or none. Inline:
// asked of every character of a right-to-left run, and nearly always none, which the bitmap
// answers alone.
inline std::optional<char32_t> bidi_mirroring_glyph(char32_t c) {
  if (!detail::may_mirror(c)) return std::nullopt;
  return plain::bidi_mirroring_glyph(c);
}

}  // namespace tovu_text::unicode
