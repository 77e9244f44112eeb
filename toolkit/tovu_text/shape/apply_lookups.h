#pragma once

#include <cstddef>

#include "tovu_text/opentype/layout/layout_table.h"
#include "tovu_text/shape/glyph_buffer.h"
#include "tovu_text/shape/shape_plan.h"

namespace tovu_text::shape {

// Applies one stage's lookups of a table; `max_len` is the call's length limit.
void apply_stage(const ShapePlan& plan, const Font& font, GlyphBuffer& buffer,
                 opentype::layout::GlyphTableKind table, std::size_t stage, std::size_t max_len);

}  // namespace tovu_text::shape
