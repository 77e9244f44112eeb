#pragma once

#include <cstddef>
#include <vector>

#include "tovu_text/font.h"
#include "tovu_text/glyph_buffer.h"

namespace tovu_text::shape {

// Positioned glyphs of one run in visual order, in font units.
struct ShapedRun {
  std::vector<ShapedGlyph> glyphs;
  Font font;
  std::size_t start = 0;
  std::size_t end = 0;
  bool right_to_left = false;
};

}  // namespace tovu_text::shape
