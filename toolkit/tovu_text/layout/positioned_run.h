#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovu_gfx/display/paint.h"
#include "tovu_text/font.h"
#include "tovu_text/glyph_id.h"
#include "tovu_text/layout/text_span.h"

namespace tovu_text::layout {

struct PositionedGlyph {
  std::size_t cluster = 0;
  float x = 0;  // from the run's x
  float y = 0;  // from the baseline, downwards
  float advance = 0;
  GlyphId glyph = 0;

  friend bool operator==(const PositionedGlyph&, const PositionedGlyph&) = default;
};

// A face's metrics at a size, in pixels.
struct ScaledMetrics {
  std::optional<float> x_height;
  std::optional<float> cap_height;
  float ascent = 0;
  float descent = 0;
  float line_gap = 0;
  float underline_position = 0;
  float underline_thickness = 0;
  float strikeout_position = 0;
  float strikeout_size = 0;

  static ScaledMetrics of(const Font& font, float size);
};

struct PositionedRun {
  std::vector<PositionedGlyph> glyphs;  // left to right
  ScaledMetrics metrics;
  float size = 0;
  tovu_gfx::Paint paint;
  Font font;
  TextRange range;  // empty for an ellipsis
  float x = 0;
  float baseline = 0;
  float width = 0;
  bool underline = false;
  bool strikethrough = false;
  std::uint8_t level = 0;
};

}  // namespace tovu_text::layout
