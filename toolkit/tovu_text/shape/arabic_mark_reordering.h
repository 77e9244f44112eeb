#pragma once

#include <span>
#include <vector>

#include "tovu_text/glyph_buffer.h"
#include "tovu_text/shape/normalize.h"

namespace tovu_text::shape {

// The lists reordering works in, kept by the caller so that a warm call does not allocate.
struct ArabicMarkScratch {
  struct Mark {
    unsigned key;
    std::size_t index;  // into the run's characters
  };
  std::vector<Mark> order;
  std::vector<GlyphInfo> infos;
};

// Puts each run of marks in Arabic mark order (shadda before the other harakat) and brings
// the modifier combining marks of classes 220 and 230 to the front of their run. The buffer
// must hold one glyph per character.
void reorder_arabic_marks(std::span<const ClusteredCharacter> characters, GlyphBuffer& buffer,
                          ArabicMarkScratch& scratch);

}  // namespace tovu_text::shape
