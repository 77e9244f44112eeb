#pragma once

#include <cstddef>
#include <span>

#include "tovu_text/glyph_buffer.h"

namespace tovu_text::opentype::layout::gpos {

// Resolves one glyph's attachment chain into final offsets, its parent first.
void propagate(std::span<GlyphPosition> positions, std::size_t index, bool right_to_left,
               unsigned depth);

}  // namespace tovu_text::opentype::layout::gpos
