#include "tovu_text/shape/would_substitute.h"

#include "tovu_text/opentype/layout/apply_context.h"
#include "tovu_text/opentype/layout/gdef.h"

namespace tovu_text::shape {

using namespace opentype::layout;

bool would_substitute(const ShapePlan& plan, Tag feature, std::span<const GlyphId> glyphs,
                      GlyphBuffer& buffer) {
  const PlannedFeature* f = plan.feature(feature);
  if (!f || !f->gsub_index) return false;
  const std::optional<LayoutTable>& table = plan.tables.gsub;
  if (!table) return false;
  auto record = table->feature(*f->gsub_index);
  if (!record) return false;
  buffer.clear();
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    GlyphInfo info;
    info.cluster = i;
    info.mask = 1;
    info.glyph = glyphs[i];
    buffer.infos.push_back(info);
  }
  const Gdef* gdef = plan.tables.gdef ? &*plan.tables.gdef : nullptr;
  buffer.set_glyph_classes(gdef);
  ApplyContext ctx(GlyphTableKind::Gsub, *table, gdef, buffer, plan.key.right_to_left(),
                   work_limit(buffer.size()));
  for (std::size_t i = 0; i < record->table.count(); ++i) {
    if (ctx.apply_lookup_filtered(record->table[i], 1, nullptr)) return true;
  }
  return false;
}

}  // namespace tovu_text::shape
