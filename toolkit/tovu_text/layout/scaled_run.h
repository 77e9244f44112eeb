#pragma once
// Shaped glyphs in pixels: scaled to the style's size, with letter spacing applied.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovu_text/font.h"
#include "tovu_text/glyph_id.h"
#include "tovu_text/shape/shaped_run.h"
#include "tovu_text/unicode/script.h"

namespace tovu_text::layout {

struct ScaledGlyph {
  std::size_t cluster = 0;  // byte offset of the cluster's first character in the text
  float x_offset = 0;
  float y_offset = 0;
  float advance = 0;
  GlyphId glyph = 0;
  bool unsafe_to_break = false;

  friend bool operator==(const ScaledGlyph&, const ScaledGlyph&) = default;
};

struct ScaledRun {
  std::vector<ScaledGlyph> glyphs;  // in the shaper's output (visual) order
  Font font;
  std::size_t style_index = 0;
  std::size_t start = 0;
  std::size_t end = 0;
  unicode::Script script = unicode::Script::Common;
  std::uint8_t level = 0;  // odd is right to left

  bool right_to_left() const { return (level & 1) != 0; }
  float width() const;

  // Letter spacing goes after the last glyph of every cluster, once per cluster.
  static ScaledRun from_shaped(const shape::ShapedRun& shaped, unicode::Script script,
                               std::uint8_t level, std::size_t style_index, float size,
                               float letter_spacing);
};

}  // namespace tovu_text::layout
