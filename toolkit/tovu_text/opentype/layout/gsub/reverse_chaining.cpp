/*
 * Replaces one covered glyph when the coverages before and after it match the surrounding glyphs.
 * The three arrays are read and checked first, then the context is matched, and only then is the
 * glyph changed. The position is left alone, so the caller does the moving.
 */
#include "tovu_text/opentype/layout/gsub/reverse_chaining.h"

#include "tovu_text/opentype/layout/sequence_match.h"

namespace tovu_text::opentype::layout::gsub {

std::optional<bool> apply_reverse_chaining_substitution(Bytes s, ApplyContext& ctx) {
  if (read_u16_at(s, 0) != 1) return std::nullopt;
  auto cov = Coverage::at_offset(s, 2);
  if (!cov) return std::nullopt;
  auto index = cov->index(ctx.current().glyph);
  if (!index) return false;
  std::size_t at = 4;
  // Reads one counted array and moves `at` past it, so the calls must follow the order in the
  // font: a count of 2 at byte 4 puts the next count at byte 10.
  auto array = [&](Bytes& out) {
    auto count = read_u16_at(s, at);
    if (!count || s.size() - (at + 2) < 2u * *count) return false;
    out = s.subspan(at + 2, 2u * *count);
    at += 2 + 2u * *count;
    return true;
  };
  Bytes back, ahead, substitutes;
  if (!array(back) || !array(ahead) || !array(substitutes)) return std::nullopt;
  if (*index >= substitutes.size() / 2) return false;
  SequenceMatcher back_m{SequenceMatcher::Kind::Coverages, back, {}, s};
  SequenceMatcher ahead_m{SequenceMatcher::Kind::Coverages, ahead, {}, s};
  auto start = match_backtrack(ctx, back_m);
  if (!start) return false;
  auto end = match_lookahead(ctx, ahead_m, ctx.position + 1);
  if (!end) return false;
  ctx.buffer.unsafe_to_break(*start, *end);
  ctx.replace_glyph_in_place(u16_unchecked(substitutes.data() + 2 * std::size_t{*index}));
  return true;
}

}  // namespace tovu_text::opentype::layout::gsub
