#pragma once

#include <cstdint>

namespace tovu_text {

// A 16-bit glyph index.
using GlyphId = std::uint16_t;

}  // namespace tovu_text
