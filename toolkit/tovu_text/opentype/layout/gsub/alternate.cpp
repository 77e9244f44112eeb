/*
 * Replaces the current glyph with one of its listed alternates, chosen by the value held in the
 * glyph's mask bits for this lookup.
 */
#include "tovu_text/opentype/layout/gsub/alternate.h"

#include <bit>

#include "tovu_text/opentype/layout/context.h"

namespace tovu_text::opentype::layout::gsub {

std::optional<bool> apply_alternate_substitution(Bytes s, ApplyContext& ctx) {
  if (read_u16_at(s, 0) != 1) return std::nullopt;
  auto cov = Coverage::at_offset(s, 2);
  if (!cov) return std::nullopt;
  auto index = cov->index(ctx.current().glyph);
  if (!index) return false;
  Indexed set = indexed_subtable(s, 4, *index);
  if (set.malformed) return std::nullopt;
  if (!set.bytes) return false;
  Bytes b = *set.bytes;
  auto count = read_u16_at(b, 0);
  if (!count || b.size() - 2 < 2u * *count) return std::nullopt;
  if (ctx.lookup_mask == 0) return false;
  // Shifts the masked field down to a plain number: lookup mask 0x30 with glyph bits 0x20 gives 2.
  // Zero selects nothing.
  const std::uint32_t n =
      (ctx.current().mask & ctx.lookup_mask) >> std::countr_zero(ctx.lookup_mask);
  if (n == 0 || n > *count) return false;
  // Alternates are numbered from 1 and the count fills the first 2 bytes, so number 2 is at byte
  // 4.
  ctx.replace_glyph_in_place(u16_unchecked(b.data() + 2 * n));
  ++ctx.position;
  return true;
}

}  // namespace tovu_text::opentype::layout::gsub
