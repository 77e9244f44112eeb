#include "tovu_text/shape/would_substitute.h"

#include "tovu_text/opentype/layout/apply_context.h"
#include "tovu_text/opentype/layout/gdef.h"

namespace tovu_text::shape {

using namespace opentype::layout;

bool would_substitute(const ShapePlan& plan, const Font& font, Tag feature,
                      std::span<const GlyphId> glyphs) {
  const PlannedFeature* f = plan.feature(feature);
  if (!f || !f->gsub_index) return false;
  auto bytes = font.table(Tag("GSUB"));
  if (!bytes) return false;
  auto table = LayoutTable::parse(*bytes);
  if (!table) return false;
  auto record = table->feature(*f->gsub_index);
  if (!record) return false;
  // The Indic shaper probes every consonant of every syllable: a kept buffer per thread keeps
  // shaping free of allocations once warm.
  thread_local GlyphBuffer buffer;
  buffer.clear();
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    GlyphInfo info;
    info.cluster = i;
    info.mask = 1;
    info.glyph = glyphs[i];
    buffer.infos.push_back(info);
  }
  std::optional<Gdef> gdef;
  if (auto g = font.table(Tag("GDEF"))) gdef = Gdef::parse(*g);
  buffer.set_glyph_classes(gdef ? &*gdef : nullptr);
  ApplyContext ctx(GlyphTableKind::Gsub, *table, gdef ? &*gdef : nullptr, buffer,
                   plan.key.right_to_left(), work_limit(buffer.size()));
  for (std::size_t i = 0; i < record->table.count(); ++i) {
    if (ctx.apply_lookup_filtered(record->table[i], 1, nullptr)) return true;
  }
  return false;
}

}  // namespace tovu_text::shape
