#pragma once

#include <span>

#include "tovu_text/font.h"
#include "tovu_text/glyph_buffer.h"
#include "tovu_text/shape/normalize.h"

namespace tovu_text::shape {

// Tabs are four spaces wide, whatever glyph the font gives them.
void set_tab_advances(GlyphBuffer& buffer, std::span<const ClusteredCharacter> characters,
                      const Font& font);

}  // namespace tovu_text::shape
