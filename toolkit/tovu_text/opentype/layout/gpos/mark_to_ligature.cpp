/*
 * Attaches a mark to one component of the ligature before it. The header comes from the plan's
 * resolved data where there is some, else from the subtable's bytes; after that both routes share
 * the same steps. The mark's class picks the column and its ligature component the row of that
 * ligature's own anchor table.
 */
#include "tovu_text/opentype/layout/gpos/mark_to_ligature.h"

#include <algorithm>

#include "tovu_text/opentype/layout/context.h"
#include "tovu_text/opentype/layout/coverage.h"
#include "tovu_text/opentype/layout/gpos/mark_array.h"

namespace tovu_text::opentype::layout::gpos {

std::optional<bool> apply_mark_to_ligature(Bytes s, ApplyContext& ctx) {
  // Unlike the other mark attachments, this needs no resolved matrix, since the anchors are read
  // from the ligature's table below.
  const ResolvedAttachment* r = resolved_attachment(ctx);
  std::optional<AttachmentCoverages> covs;
  std::optional<std::uint16_t> classes;
  std::optional<MarkArray> marks;
  std::optional<Bytes> ligatures;
  if (r) {
    classes = r->classes;
    ligatures = r->target_table;
  } else {
    if (read_u16_at(s, 0) != 1) return std::nullopt;
    covs = AttachmentCoverages::of(s, ctx);
    classes = read_u16_at(s, 6);
    marks = MarkArray::at_offset(s, 8);
    ligatures = offset16(s, 10);
    if (!covs || !classes || !marks || !ligatures) return std::nullopt;
  }
  const auto& infos = ctx.buffer.infos;
  const GlyphInfo& mark_info = infos[ctx.position];
  auto mark_index = r ? r->marks.index(mark_info.glyph) : covs->mark_index(mark_info.glyph);
  if (!mark_index) return false;
  // The ligature is the nearest earlier glyph that is not a mark, whatever the lookup's flag.
  std::size_t j = ctx.position;
  while (j > 0 && infos[j - 1].glyph_class == GlyphClass::Mark) --j;
  // j is one past the ligature, so 0 means that no earlier glyph is a non-mark. A glyph with an
  // empty mask takes no mark.
  if (j == 0 || infos[j - 1].mask == 0) return false;
  const std::size_t lig = j - 1;
  const GlyphInfo& lig_info = infos[lig];
  auto lig_index = r ? r->targets.index(lig_info.glyph) : covs->target_index(lig_info.glyph);
  if (!lig_index) return false;
  std::optional<MarkRecord> mark;
  if (r) {
    if (const ResolvedAttachment::Mark* m = r->mark(*mark_index)) {
      mark = MarkRecord{m->mark_class, {m->x, m->y}};
    }
  } else {
    mark = marks->record(*mark_index);
  }
  if (!mark) return false;
  Indexed attach = indexed_subtable(*ligatures, 0, *lig_index);
  if (attach.malformed) return std::nullopt;
  if (!attach.bytes) return false;
  auto components = read_u16_at(*attach.bytes, 0);
  if (!components) return std::nullopt;
  // Without this, component - 1 below would wrap.
  if (*components == 0) return false;
  // The last component is the default, for a mark that does not carry this ligature's id or names
  // no component.
  std::size_t component = *components;
  if (lig_info.ligature_id() != 0 && mark_info.ligature_id() == lig_info.ligature_id() &&
      mark_info.ligature_component() != 0) {
    // Capped to the components the table has: with 3 of them, component 2 uses row 1 and component
    // 5 uses row 2.
    component = std::min<std::size_t>(mark_info.ligature_component(), *components);
  }
  MatrixAnchor a = anchor_in_matrix(*attach.bytes, component - 1, *classes, mark->mark_class);
  if (a.malformed) return std::nullopt;
  if (!a.anchor) return false;
  attach_mark(ctx, lig, mark->anchor, *a.anchor);
  return true;
}

}  // namespace tovu_text::opentype::layout::gpos
