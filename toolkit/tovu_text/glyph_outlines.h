#pragma once

#include <optional>

#include "tovu_gfx/path/path.h"
#include "tovu_text/glyph_id.h"

namespace tovu_text {

// Where the glyph rasteriser gets outlines from: font units, y up.
class GlyphOutlines {
 public:
  virtual ~GlyphOutlines() = default;
  virtual std::optional<tovu_gfx::Path> outline(GlyphId glyph) const = 0;
};

}  // namespace tovu_text
