/*
 * Converts shaped glyphs from font units to pixels, so that later steps can add up advances
 * without knowing the font's scale. Letter spacing becomes part of the advance here, and width()
 * therefore includes it.
 */
#include "tovu_text/layout/scaled_run.h"

namespace tovu_text::layout {

float ScaledRun::width() const {
  float w = 0;
  for (const ScaledGlyph& g : glyphs) w += g.advance;
  return w;
}

ScaledRun ScaledRun::from_shaped(const shape::ShapedRun& shaped, unicode::Script script,
                                 std::uint8_t level, std::size_t style_index, float size,
                                 float letter_spacing) {
  ScaledRun run{.glyphs = {},
                .font = shaped.font,
                .style_index = style_index,
                .start = shaped.start,
                .end = shaped.end,
                .script = script,
                .level = level};
  const std::uint16_t upem = shaped.font.units_per_em();
  // At size 16 with 1000 units per em, an advance of 500 becomes 8 pixels. A face reporting 0
  // units gets zero extents instead of a division by zero.
  const float scale = upem == 0 ? 0.0f : size / static_cast<float>(upem);
  run.glyphs.reserve(shaped.glyphs.size());
  for (std::size_t i = 0; i < shaped.glyphs.size(); ++i) {
    const ShapedGlyph& g = shaped.glyphs[i];
    ScaledGlyph s{g.cluster,
                  static_cast<float>(g.x_offset) * scale,
                  static_cast<float>(g.y_offset) * scale,
                  static_cast<float>(g.x_advance) * scale,
                  g.glyph,
                  g.unsafe_to_break};
    if (letter_spacing != 0 &&
        (i + 1 == shaped.glyphs.size() || shaped.glyphs[i + 1].cluster != g.cluster)) {
      s.advance += letter_spacing;
    }
    run.glyphs.push_back(s);
  }
  return run;
}

}  // namespace tovu_text::layout
