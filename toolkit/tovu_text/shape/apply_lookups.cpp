#include "tovu_text/shape/apply_lookups.h"

#include "tovu_text/font.h"
#include "tovu_text/opentype/layout/apply_context.h"
#include "tovu_text/opentype/layout/gdef.h"

namespace tovu_text::shape {

using opentype::layout::GlyphTableKind;

void apply_stage(const ShapePlan& plan, const Font& font, GlyphBuffer& buffer, GlyphTableKind table,
                 std::size_t stage, std::size_t max_len) {
  const auto& stages = table == GlyphTableKind::Gsub ? plan.gsub_stages : plan.gpos_stages;
  if (stage >= stages.size()) return;
  std::optional<opentype::layout::Gdef> gdef;
  if (auto bytes = font.table(Tag("GDEF"))) gdef = opentype::layout::Gdef::parse(*bytes);
  const opentype::layout::Gdef* gdef_ptr = gdef ? &*gdef : nullptr;
  if (stage == 0) buffer.set_glyph_classes(gdef_ptr);
  auto bytes = font.table(table == GlyphTableKind::Gsub ? Tag("GSUB") : Tag("GPOS"));
  if (!bytes) return;
  auto layout = opentype::layout::LayoutTable::parse(*bytes);
  if (!layout) return;
  opentype::layout::ApplyContext ctx(table, *layout, gdef_ptr, buffer, plan.key.right_to_left(),
                                     max_len);
  for (const PlannedLookup& l : stages[stage]) {
    if (!l.digest.union_digest.intersects(ctx.digest)) continue;
    ctx.apply_lookup_filtered(l.lookup_index, l.mask, &l.digest);
  }
}

}  // namespace tovu_text::shape
