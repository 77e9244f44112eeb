#pragma once

#include "tovu_text/font.h"
#include "tovu_text/glyph_buffer.h"

namespace tovu_text::shape {

// The kern table's pair values, added whole to the visually left glyph of each pair.
void apply_legacy_kerning(GlyphBuffer& buffer, bool right_to_left, const Font& font);

}  // namespace tovu_text::shape
