/*
 * Routes a GSUB subtable to the code for its lookup type, either to apply it or to find the glyphs
 * it can start at. Both paths unwrap extension subtables first and switch on the inner type, so
 * the two switches have to accept the same types.
 */
#include "tovu_text/opentype/layout/gsub/lookup.h"

#include "tovu_text/opentype/layout/chaining_context.h"
#include "tovu_text/opentype/layout/context.h"
#include "tovu_text/opentype/layout/layout_table.h"
#include "tovu_text/opentype/layout/gsub/alternate.h"
#include "tovu_text/opentype/layout/gsub/ligature.h"
#include "tovu_text/opentype/layout/gsub/multiple.h"
#include "tovu_text/opentype/layout/gsub/reverse_chaining.h"
#include "tovu_text/opentype/layout/gsub/single.h"

namespace tovu_text::opentype::layout::gsub {

// Passes the handler's answer through unchanged; an unknown type or an extension that cannot be
// followed gives none.
std::optional<bool> apply_subtable(std::uint16_t lookup_type, Bytes subtable, ApplyContext& ctx) {
  auto r = resolve_extension(lookup_type, subtable, 7);
  if (!r) return std::nullopt;
  switch (r->type) {
    case 1:
      return apply_single_substitution(r->bytes, ctx);
    case 2:
      return apply_multiple_substitution(r->bytes, ctx);
    case 3:
      return apply_alternate_substitution(r->bytes, ctx);
    case 4:
      return apply_ligature_substitution(r->bytes, ctx);
    case 5:
      return apply_context(r->bytes, ctx);
    case 6:
      return apply_chaining_context(r->bytes, ctx);
    case 8:
      return apply_reverse_chaining_substitution(r->bytes, ctx);
    default:
      return std::nullopt;
  }
}

std::optional<Coverage> subtable_coverage(std::uint16_t lookup_type, Bytes subtable) {
  auto r = resolve_extension(lookup_type, subtable, 7);
  if (!r) return std::nullopt;
  switch (r->type) {
    // These types keep their coverage offset at byte 2. Contextual types vary by format, so their
    // own helpers find it.
    case 1:
    case 2:
    case 3:
    case 4:
    case 8:
      return Coverage::at_offset(r->bytes, 2);
    case 5:
      return first_input_coverage(r->bytes);
    case 6:
      return chaining_first_input_coverage(r->bytes);
    default:
      return std::nullopt;
  }
}

}  // namespace tovu_text::opentype::layout::gsub
