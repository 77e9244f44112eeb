#pragma once

#include <span>

#include "tovu_text/glyph_buffer.h"
#include "tovu_text/shape/normalize.h"

namespace tovu_text::shape {

// Puts each run of marks in Arabic mark order (shadda before the other harakat) and brings
// the modifier combining marks of classes 220 and 230 to the front of their run. The buffer
// must hold one glyph per character.
void reorder_arabic_marks(std::span<const ClusteredCharacter> characters, GlyphBuffer& buffer);

}  // namespace tovu_text::shape
