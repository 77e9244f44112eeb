#pragma once

#include <span>

#include "tovu_text/font.h"
#include "tovu_text/shape/shape_plan.h"

namespace tovu_text::shape {

// Whether any GSUB lookup of the feature applies to the glyph sequence.
bool would_substitute(const ShapePlan& plan, const Font& font, Tag feature,
                      std::span<const GlyphId> glyphs);

}  // namespace tovu_text::shape
