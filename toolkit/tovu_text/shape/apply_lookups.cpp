/*
 * Runs one stage of a shape plan over the glyph buffer, applying its lookups in planned order
 * through a single ApplyContext, each with its own mask. Outside the Plain route, digests first
 * rule out lookups that cannot match.
 */
#include "tovu_text/shape/apply_lookups.h"

#include "tovu_text/opentype/layout/apply_context.h"

namespace tovu_text::shape {

using opentype::layout::GlyphTableKind;

void apply_stage(const ShapePlan& plan, const LayoutTables& tables, GlyphBuffer& buffer,
                 GlyphTableKind table, std::size_t stage, std::size_t max_len,
                 opentype::layout::GlyphDigest& digest, opentype::layout::GlyphBits* present,
                 LookupRoute route) {
  const auto& stages = table == GlyphTableKind::Gsub ? plan.gsub_stages : plan.gpos_stages;
  if (stage >= stages.size()) return;
  const opentype::layout::Gdef* gdef_ptr = tables.gdef ? &*tables.gdef : nullptr;
  // Stands before the layout check, so stage 0 sets the classes even when the chosen table is
  // absent.
  if (stage == 0) buffer.set_glyph_classes(gdef_ptr);
  const auto& layout = table == GlyphTableKind::Gsub ? tables.gsub : tables.gpos;
  if (!layout) return;
  opentype::layout::ApplyContext ctx(table, *layout, gdef_ptr, buffer, plan.key.right_to_left(),
                                     max_len, digest);
  ctx.present = present;
  for (const PlannedLookup& l : stages[stage]) {
    if (route == LookupRoute::Plain) {
      ctx.apply_lookup_filtered(l.lookup_index, l.mask, nullptr);
      continue;
    }
    if (!l.digest.may_apply(ctx.digest)) continue;
    // Skipped without a present set, or when the digest's starts are marked as every glyph.
    if (present && !l.digest.starts.every && !l.digest.starts.meets(*present)) continue;
    ctx.apply_lookup_filtered(l.lookup_index, l.mask, &l.digest);
  }
}

}  // namespace tovu_text::shape
