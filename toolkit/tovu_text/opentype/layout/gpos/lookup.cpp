/*
 * Routes a positioning subtable to the code for its lookup type, after unwrapping an extension
 * (type 9) to the type and bytes it carries. Both functions unwrap in the same way, so the
 * coverage reported belongs to the subtable that would be applied.
 */
#include "tovu_text/opentype/layout/gpos/lookup.h"

#include "tovu_text/opentype/layout/chaining_context.h"
#include "tovu_text/opentype/layout/context.h"
#include "tovu_text/opentype/layout/layout_table.h"
#include "tovu_text/opentype/layout/gpos/cursive.h"
#include "tovu_text/opentype/layout/gpos/mark_to_base.h"
#include "tovu_text/opentype/layout/gpos/mark_to_ligature.h"
#include "tovu_text/opentype/layout/gpos/mark_to_mark.h"
#include "tovu_text/opentype/layout/gpos/pair_adjustment.h"
#include "tovu_text/opentype/layout/gpos/single_adjustment.h"

namespace tovu_text::opentype::layout::gpos {

// None means malformed, false that nothing applied at this position. An unknown type gives false,
// so it is passed over rather than treated as broken.
std::optional<bool> apply_subtable(std::uint16_t lookup_type, Bytes subtable, ApplyContext& ctx) {
  auto r = resolve_extension(lookup_type, subtable, 9);
  if (!r) return std::nullopt;
  switch (r->type) {
    case 1:
      return apply_single_adjustment(r->bytes, ctx);
    case 2:
      return apply_pair_adjustment(r->bytes, ctx);
    case 3:
      return apply_cursive_attachment(r->bytes, ctx);
    case 4:
      return apply_mark_to_base(r->bytes, ctx);
    case 5:
      return apply_mark_to_ligature(r->bytes, ctx);
    case 6:
      return apply_mark_to_mark(r->bytes, ctx);
    case 7:
      return apply_context(r->bytes, ctx);
    case 8:
      return apply_chaining_context(r->bytes, ctx);
    default:
      return false;
  }
}

std::optional<Coverage> subtable_coverage(std::uint16_t lookup_type, Bytes subtable) {
  auto r = resolve_extension(lookup_type, subtable, 9);
  if (!r) return std::nullopt;
  // These types keep their coverage offset right after the format word. For types 4 to 6 it covers
  // the marks, not the glyphs they attach to.
  if (r->type >= 1 && r->type <= 6) return Coverage::at_offset(r->bytes, 2);
  if (r->type == 7) return first_input_coverage(r->bytes);
  if (r->type == 8) return chaining_first_input_coverage(r->bytes);
  return std::nullopt;
}

}  // namespace tovu_text::opentype::layout::gpos
