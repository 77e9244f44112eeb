/*
 * Swaps the current glyph for another, one for one, and steps past it. Format 1 adds a shared
 * delta to the glyph id, format 2 looks the substitute up by coverage index.
 */
#include "tovu_text/opentype/layout/gsub/single.h"

namespace tovu_text::opentype::layout::gsub {

std::optional<bool> apply_single_substitution(Bytes s, ApplyContext& ctx) {
  const GlyphId g = ctx.current().glyph;
  std::optional<std::uint16_t> index;
  // Resolved only from a coverage that parses, so the bytes route's first check holds too.
  if (ctx.resolved && ctx.resolved->coverage) {
    index = ctx.resolved->coverage->index(g);
  } else {
    auto cov = Coverage::at_offset(s, 2);
    if (!cov) return std::nullopt;
    index = cov->index(g);
  }
  if (!index) return false;
  auto format = read_u16_at(s, 0);
  GlyphId out;
  if (format == 1) {
    auto delta = read_u16_at(s, 4);
    if (!delta) return std::nullopt;
    // The sum wraps at 16 bits, which is how negative deltas work: glyph 10 with delta 65533 gives
    // 7.
    out = static_cast<GlyphId>(g + *delta);
  } else if (format == 2) {
    auto count = read_u16_at(s, 4);
    // The count at byte 4 was read, so `s` holds at least 6 bytes and the subtraction cannot wrap.
    if (!count || s.size() - 6 < 2u * *count) return std::nullopt;
    if (*index >= *count) return false;
    out = u16_unchecked(s.data() + 6 + 2 * std::size_t{*index});
  } else {
    return std::nullopt;
  }
  ctx.replace_glyph_in_place(out);
  ++ctx.position;
  return true;
}

}  // namespace tovu_text::opentype::layout::gsub
