#pragma once

#include <cstddef>
#include <optional>

#include "tovu_text/glyph_buffer.h"
#include "tovu_text/opentype/layout/gdef.h"
#include "tovu_text/opentype/layout/glyph_digest.h"
#include "tovu_text/opentype/layout/layout_table.h"
#include "tovu_text/shape/shape_plan.h"

namespace tovu_text::shape {

// Applies one stage's lookups of a table; `max_len` is the call's length limit. The plain
// route tries every lookup at every glyph; the other skips what the lookups' start glyphs rule
// out, with the same result. `digest` holds every glyph of the buffer on the way in and on the
// way out, and so does `present` exactly where the caller keeps it (the skipping route only).
void apply_stage(const ShapePlan& plan, const LayoutTables& tables, GlyphBuffer& buffer,
                 opentype::layout::GlyphTableKind table, std::size_t stage, std::size_t max_len,
                 opentype::layout::GlyphDigest& digest, opentype::layout::GlyphBits* present,
                 LookupRoute route = LookupRoute::Skipping);

}  // namespace tovu_text::shape
