#include "tovu_text/opentype/layout/gpos/mark_to_base.h"

#include "tovu_text/opentype/layout/coverage.h"
#include "tovu_text/opentype/layout/gpos/mark_array.h"

namespace tovu_text::opentype::layout::gpos {
namespace {

// The glyph a mark at `position` attaches to: the nearest earlier non-mark, taking the first
// glyph of a multiple substitution's sequence. Inlined into its one caller, which runs for
// every mark of every run.
[[gnu::always_inline]] inline std::optional<std::size_t> find_base(const ApplyContext& ctx) {
  const auto& infos = ctx.buffer.infos;
  SkippingIterator it{{nullptr, std::nullopt, kIgnoreMarks}, infos, ctx.position, ~0u};
  while (auto j = it.prev()) {
    const GlyphInfo& g = infos[*j];
    // A later glyph of one multiple substitution's sequence: marks go on the first.
    if (g.multiplied && g.lig_kind == 2 && g.lig_comp != 0 && *j > 0) {
      const GlyphInfo& before = infos[*j - 1];
      if (before.multiplied && before.glyph_class != GlyphClass::Mark &&
          before.ligature_id() == g.ligature_id() &&
          before.ligature_component() + 1 == g.lig_comp) {
        continue;
      }
    }
    return j;
  }
  return std::nullopt;
}

}  // namespace

std::optional<bool> apply_mark_to_base(Bytes s, ApplyContext& ctx) {
  if (const ResolvedAttachment* r = resolved_attachment(ctx); r && r->matrix) {
    auto mark_index = r->marks.index(ctx.current().glyph);
    if (!mark_index) return false;
    auto base = find_base(ctx);
    if (!base) return false;
    auto base_index = r->targets.index(ctx.buffer.infos[*base].glyph);
    if (!base_index) return false;
    const ResolvedAttachment::Mark* mark = r->mark(*mark_index);
    if (!mark) return false;
    return attach_at_cell(ctx, *base, *mark, r->cell(*base_index, mark->mark_class));
  }
  if (read_u16_at(s, 0) != 1) return std::nullopt;
  auto covs = AttachmentCoverages::of(s, ctx);
  auto classes = read_u16_at(s, 6);
  auto marks = MarkArray::at_offset(s, 8);
  auto bases = offset16(s, 10);
  if (!covs || !classes || !marks || !bases) return std::nullopt;
  auto mark_index = covs->mark_index(ctx.current().glyph);
  if (!mark_index) return false;
  auto base = find_base(ctx);
  if (!base) return false;
  auto base_index = covs->target_index(ctx.buffer.infos[*base].glyph);
  if (!base_index) return false;
  auto mark = marks->record(*mark_index);
  if (!mark) return false;
  MatrixAnchor a = anchor_in_matrix(*bases, *base_index, *classes, mark->mark_class);
  if (a.malformed) return std::nullopt;
  if (!a.anchor) return false;
  attach_mark(ctx, *base, mark->anchor, *a.anchor);
  return true;
}

}  // namespace tovu_text::opentype::layout::gpos
