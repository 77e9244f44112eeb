/*
 * Adds the font's legacy pair value between each two neighbouring glyphs that are neither marks
 * nor hidden, walking the buffer once.
 */
#include "tovu_text/shape/legacy_kerning.h"

#include <optional>

namespace tovu_text::shape {

void apply_legacy_kerning(GlyphBuffer& buffer, bool right_to_left, const Font& font) {
  std::optional<std::size_t> prev;
  for (std::size_t i = 0; i < buffer.size() && i < buffer.positions.size(); ++i) {
    const GlyphInfo& info = buffer.infos[i];
    if (info.glyph_class == GlyphClass::Mark || (info.mask & kHiddenMask)) continue;
    if (prev) {
      const std::size_t left = right_to_left ? i : *prev, right = right_to_left ? *prev : i;
      std::int16_t v = font.legacy_kerning(buffer.infos[left].glyph, buffer.infos[right].glyph);
      if (v != 0) {
        buffer.positions[left].x_advance += v;
        // `*prev` comes before `i` in the buffer in either direction, so the range also covers the
        // marks skipped between them.
        buffer.unsafe_to_break(*prev, i + 1);
      }
    }
    prev = i;
  }
}

}  // namespace tovu_text::shape
