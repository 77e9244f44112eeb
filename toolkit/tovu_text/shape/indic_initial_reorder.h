#pragma once

#include <cstddef>

#include "tovu_text/font.h"
#include "tovu_text/shape/glyph_buffer.h"
#include "tovu_text/shape/indic_config.h"
#include "tovu_text/shape/shape_plan.h"

namespace tovu_text::shape {

// Before GSUB: finds the syllable's base and reph, sorts its glyphs by position and gives each
// the masks of the forms it may take.
void initial_reorder_syllable(const ShapePlan& plan, const Font& font,
                              const IndicScriptConfig& config, const IndicMasks& masks,
                              GlyphBuffer& buffer, std::size_t start, std::size_t end,
                              bool word_start);

}  // namespace tovu_text::shape
