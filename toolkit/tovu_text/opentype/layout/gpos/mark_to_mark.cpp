/*
 * Attaches a mark to the mark before it, when both belong to the same base or ligature component.
 * A fully resolved subtable is answered from the plan's cells; otherwise the anchors are read from
 * the bytes. Both routes share the search for the earlier mark and the test of whether the two
 * belong together.
 */
#include "tovu_text/opentype/layout/gpos/mark_to_mark.h"

#include "tovu_text/opentype/layout/coverage.h"
#include "tovu_text/opentype/layout/gpos/mark_array.h"

namespace tovu_text::opentype::layout::gpos {

std::optional<bool> apply_mark_to_mark(Bytes s, ApplyContext& ctx) {
  const ResolvedAttachment* r = resolved_attachment(ctx);
  // Without a resolved matrix there are no cells to look up, so the bytes are read, though the
  // coverages may still come from the plan.
  if (r && !r->matrix) r = nullptr;
  std::optional<AttachmentCoverages> covs;
  std::optional<std::uint16_t> classes;
  std::optional<MarkArray> marks;
  std::optional<Bytes> mark2s;
  if (!r) {
    if (read_u16_at(s, 0) != 1) return std::nullopt;
    covs = AttachmentCoverages::of(s, ctx);
    classes = read_u16_at(s, 6);
    marks = MarkArray::at_offset(s, 8);
    mark2s = offset16(s, 10);
    if (!covs || !classes || !marks || !mark2s) return std::nullopt;
  }
  const auto& infos = ctx.buffer.infos;
  const GlyphInfo& cur = infos[ctx.position];
  auto mark_index = r ? r->marks.index(cur.glyph) : covs->mark_index(cur.glyph);
  if (!mark_index) return false;
  LookupFilter filter = ctx.filter();
  // Bases, ligatures and marks must not be skipped through these flags, so that a base in between
  // stops the search and fails the mark test below. The filter's other settings still apply.
  filter.lookup_flag &=
      static_cast<std::uint16_t>(~(kIgnoreBaseGlyphs | kIgnoreLigatures | kIgnoreMarks));
  SkippingIterator it{filter, infos, ctx.position, ~0u};
  auto prev = it.prev();
  if (!prev || infos[*prev].glyph_class != GlyphClass::Mark) return false;
  const GlyphInfo& other = infos[*prev];
  // Equal ids pass when both are 0 or the components match: id 3 with components 1 and 2 is
  // refused. Different ids pass only if one mark has an id but component 0, as with id 3,
  // component 0 beside id 0.
  const unsigned id1 = cur.ligature_id(), id2 = other.ligature_id();
  const unsigned c1 = cur.ligature_component(), c2 = other.ligature_component();
  // Marks on different components of one ligature never attach to each other.
  const bool same =
      id1 == id2 ? (id1 == 0 || c1 == c2) : ((id1 != 0 && c1 == 0) || (id2 != 0 && c2 == 0));
  if (!same) return false;
  auto mark2_index = r ? r->targets.index(other.glyph) : covs->target_index(other.glyph);
  if (!mark2_index) return false;
  if (r) {
    const ResolvedAttachment::Mark* mark = r->mark(*mark_index);
    // A mark without a usable record is left unattached, as on the bytes route below.
    if (!mark) return false;
    return attach_at_cell(ctx, *prev, *mark, r->cell(*mark2_index, mark->mark_class));
  }
  auto mark = marks->record(*mark_index);
  if (!mark) return false;
  MatrixAnchor a = anchor_in_matrix(*mark2s, *mark2_index, *classes, mark->mark_class);
  if (a.malformed) return std::nullopt;
  if (!a.anchor) return false;
  attach_mark(ctx, *prev, mark->anchor, *a.anchor);
  return true;
}

}  // namespace tovu_text::opentype::layout::gpos
