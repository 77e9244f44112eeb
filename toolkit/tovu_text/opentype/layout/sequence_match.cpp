/*
 * Matches the three parts of a contextual rule against the buffer, comparing each item of a
 * SequenceMatcher with the next glyph a SkippingIterator stops at. Glyphs the filter rejects are
 * stepped over, but an accepted glyph that does not match ends the attempt. The input is matched
 * under the lookup's mask and its positions are recorded, while backtrack and lookahead use a mask
 * with every bit set and report only how far they reached.
 */
#include "tovu_text/opentype/layout/sequence_match.h"

#include <algorithm>

namespace tovu_text::opentype::layout {

bool SequenceMatcher::matches_searched(std::uint16_t v, GlyphId g) const {
  if (kind == Kind::Classes) return class_def.class_of(g) == v;
  // Only the Classes and Coverages kinds get here, so v is now a coverage offset from base.
  if (v > base.size()) return false;
  auto cov = Coverage::parse(base.subspan(v));
  return cov && cov->contains(g);
}

bool match_input(ApplyContext& ctx, const SequenceMatcher& m, InputMatch& out) {
  const std::size_t n = m.count();
  // The first glyph takes one slot of the positions array, which leaves room for 63 more.
  if (n > kMaxContextLength - 1 || ctx.position >= ctx.buffer.size()) return false;
  const GlyphInfo& first = ctx.buffer.infos[ctx.position];
  const std::uint8_t first_id = first.ligature_id();
  const std::uint8_t first_comp = first.ligature_component();
  unsigned total = first.lig_kind == 1 ? first.lig_comp : 1;
  out.positions[0] = ctx.position;
  out.count = 1;
  SkippingIterator it = ctx.iterator(ctx.position, ctx.lookup_mask);
  for (std::size_t k = 0; k < n; ++k) {
    auto i = it.next([&](GlyphId g) { return m.matches(k, g); });
    if (!i) return false;
    const GlyphInfo& info = ctx.buffer.infos[*i];
    // When the first glyph has both a ligature id and a component, each later glyph must carry the
    // same two: after id 5, component 2, a glyph with id 5, component 1 fails the match.
    if (first_id != 0 && first_comp != 0) {
      if (info.lig_kind != 2 || info.lig_id != first_id || info.lig_comp != first_comp) {
        return false;
      }
      total += 1;
    } else {
      // Otherwise a later glyph tied to a ligature component is accepted only when its id is the
      // first glyph's own.
      if (info.lig_kind == 2 && info.lig_id != 0 && info.lig_comp != 0 && info.lig_id != first_id) {
        return false;
      }
      total += info.lig_kind == 1 ? info.lig_comp : 1;
    }
    // Capped at each step so that the cast to 8 bits below cannot wrap.
    total = std::min(total, 255u);
    out.positions[out.count++] = *i;
  }
  out.end = out.positions[out.count - 1] + 1;
  out.total_components = static_cast<std::uint8_t>(total);
  return true;
}

std::optional<std::size_t> match_backtrack(ApplyContext& ctx, const SequenceMatcher& m) {
  const std::size_t n = m.count();
  if (n > kMaxContextLength) return std::nullopt;
  SkippingIterator it = ctx.iterator(ctx.position, ~0u);
  std::size_t start = ctx.position;
  for (std::size_t k = 0; k < n; ++k) {
    // Items run away from the current glyph: at position 5 with nothing skipped, item 0 is tested
    // at index 4 and item 1 at index 3.
    auto i = it.prev([&](GlyphId g) { return m.matches(k, g); });
    if (!i) return std::nullopt;
    start = *i;
  }
  return start;
}

std::optional<std::size_t> match_lookahead(ApplyContext& ctx, const SequenceMatcher& m,
                                           std::size_t from) {
  const std::size_t n = m.count();
  if (n > kMaxContextLength) return std::nullopt;
  if (n == 0) return from;
  if (from == 0) return std::nullopt;
  // The iterator moves before it looks, so starting at from - 1 makes `from` the first glyph
  // tried; the zero check above keeps this from wrapping.
  SkippingIterator it = ctx.iterator(from - 1, ~0u);
  std::size_t end = from;
  for (std::size_t k = 0; k < n; ++k) {
    auto i = it.next([&](GlyphId g) { return m.matches(k, g); });
    if (!i) return std::nullopt;
    end = *i + 1;
  }
  return end;
}

}  // namespace tovu_text::opentype::layout
