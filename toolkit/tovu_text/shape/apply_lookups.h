#pragma once

#include <cstddef>
#include <optional>

#include "tovu_text/opentype/layout/gdef.h"
#include "tovu_text/opentype/layout/layout_table.h"
#include "tovu_text/shape/glyph_buffer.h"
#include "tovu_text/shape/shape_plan.h"

namespace tovu_text::shape {

// A face's GDEF, GSUB and GPOS as parsed views, read once per shaping call; none where a table
// is missing or does not parse.
struct LayoutTables {
  std::optional<opentype::layout::Gdef> gdef;
  std::optional<opentype::layout::LayoutTable> gsub;
  std::optional<opentype::layout::LayoutTable> gpos;

  static LayoutTables of(const Font& font);
};

// Applies one stage's lookups of a table; `max_len` is the call's length limit. The plain
// route tries every lookup at every glyph; the other skips what the lookups' start glyphs rule
// out, with the same result.
void apply_stage(const ShapePlan& plan, const LayoutTables& tables, GlyphBuffer& buffer,
                 opentype::layout::GlyphTableKind table, std::size_t stage, std::size_t max_len,
                 LookupRoute route = LookupRoute::Skipping);

}  // namespace tovu_text::shape
