#pragma once

#include <cstddef>
#include <optional>

#include "tovu_text/glyph_buffer.h"
#include "tovu_text/glyph_id.h"
#include "tovu_text/shape/indic_config.h"

namespace tovu_text::shape {

// After the basic forms: moves pre-base matras, the reph and pre-base forms to where the
// forms GSUB made call for, and makes the syllable one cluster.
void final_reorder_syllable(const IndicScriptConfig& config, const IndicMasks& masks,
                            std::optional<GlyphId> virama, GlyphBuffer& buffer, std::size_t start,
                            std::size_t end);

}  // namespace tovu_text::shape
