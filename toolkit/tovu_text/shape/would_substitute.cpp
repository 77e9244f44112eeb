#include "tovu_text/shape/would_substitute.h"

#include "tovu_text/opentype/layout/apply_context.h"
#include "tovu_text/opentype/layout/gdef.h"

namespace tovu_text::shape {

using namespace opentype::layout;

namespace {

// The lookup's digest when the lookup might start at one of the glyphs and the plan holds it;
// `may_start` false when it cannot start at any, so cannot apply to them.
struct Probed {
  const LookupDigest* digest = nullptr;
  bool may_start = true;
};

Probed probe_lookup(const ShapePlan& plan, std::uint16_t lookup_index,
                    std::span<const GlyphId> glyphs) {
  const LookupDigest* d = plan.gsub_digest(lookup_index);
  if (!d) return {};
  for (GlyphId g : glyphs) {
    if (d->may_start(g)) return {d, true};
  }
  return {d, false};
}

}  // namespace

bool would_substitute(const ShapePlan& plan, Tag feature, std::span<const GlyphId> glyphs,
                      GlyphBuffer& buffer, LookupRoute route) {
  const PlannedFeature* f = plan.feature(feature);
  if (!f || !f->gsub_index) return false;
  const std::optional<LayoutTable>& table = plan.tables.gsub;
  if (!table) return false;
  auto record = table->feature(*f->gsub_index);
  if (!record) return false;
  const bool skipping = route == LookupRoute::Skipping;
  // The first lookup that could start at the glyphs; those before it cannot apply. Most probes
  // meet none, and are answered before any buffer.
  std::size_t first = 0;
  if (skipping) {
    while (first < record->table.count() &&
           !probe_lookup(plan, record->table[first], glyphs).may_start)
      ++first;
    if (first == record->table.count()) return false;
  }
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
  for (std::size_t i = first; i < record->table.count(); ++i) {
    const std::uint16_t index = record->table[i];
    if (!skipping) {
      if (ctx.apply_lookup_filtered(index, 1, nullptr)) return true;
      continue;
    }
    // A lookup that does not apply leaves the glyphs as they were, so each is judged on them.
    const Probed p = probe_lookup(plan, index, glyphs);
    if (p.may_start && ctx.apply_lookup_filtered(index, 1, p.digest)) return true;
  }
  return false;
}

}  // namespace tovu_text::shape
