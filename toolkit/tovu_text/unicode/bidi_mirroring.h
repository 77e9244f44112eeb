#pragma once

#include <optional>

namespace tovu_text::unicode {

// The mirrored counterpart of a character (BidiMirroring.txt of Unicode 16.0), or none.
std::optional<char32_t> bidi_mirroring_glyph(char32_t c);

// The same answer from the binary search alone, with no bitmap in front; tests hold the answer
// above to it for every code point.
namespace plain {
std::optional<char32_t> bidi_mirroring_glyph(char32_t c);
}  // namespace plain

}  // namespace tovu_text::unicode
