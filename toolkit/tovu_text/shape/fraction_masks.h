#pragma once

#include <span>

#include "tovu_text/glyph_buffer.h"
#include "tovu_text/shape/normalize.h"
#include "tovu_text/shape/shape_plan.h"

namespace tovu_text::shape {

// Digits before a fraction slash become numerators, those after it denominators.
void set_fraction_masks(const ShapePlan& plan, std::span<const ClusteredCharacter> characters,
                        GlyphBuffer& buffer);

}  // namespace tovu_text::shape
