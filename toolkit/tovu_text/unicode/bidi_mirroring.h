#pragma once

#include <optional>

namespace tovu_text::unicode {

// The mirrored counterpart of a character (BidiMirroring.txt of Unicode 16.0), or none.
std::optional<char32_t> bidi_mirroring_glyph(char32_t c);

}  // namespace tovu_text::unicode
