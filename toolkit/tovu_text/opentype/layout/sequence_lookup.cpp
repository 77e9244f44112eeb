/*
 * Runs the nested lookups of a matched contextual rule in record order, on a local copy of the
 * matched positions. Each lookup may change the buffer's length, and the difference in size then
 * moves the later positions and the match end, so that the next record's sequence index still
 * points into the match. At the end ctx.position is left at the end of the match.
 */
#include "tovu_text/opentype/layout/sequence_lookup.h"

#include <algorithm>

namespace tovu_text::opentype::layout {

void apply_sequence_lookups(ApplyContext& ctx, const InputMatch& match, Bytes records) {
  InputMatch m;
  m.count = match.count;
  m.end = match.end;
  m.total_components = match.total_components;
  std::copy_n(match.positions.begin(), match.count, m.positions.begin());
  for (std::size_t r = 0; r + 4 <= records.size(); r += 4) {
    const std::size_t seq = u16_unchecked(records.data() + r);
    const std::uint16_t lookup_index = u16_unchecked(records.data() + r + 2);
    if (seq >= m.count || m.positions[seq] >= ctx.buffer.size()) continue;
    const std::size_t at = m.positions[seq];
    ctx.position = at;
    // The depth limit bounds the recursion of lookups that nest each other; a record refused here
    // is skipped and the next one is still tried.
    if (ctx.nesting_depth > 15 || !ctx.take_op()) continue;
    auto lookup = ctx.lookup_list.lookup(lookup_index);
    if (!lookup) continue;
    const auto saved_flag = ctx.lookup_flag;
    const auto saved_set = ctx.mark_filtering_set;
    ctx.lookup_flag = lookup->lookup_flag;
    ctx.mark_filtering_set = lookup->mark_filtering_set;
    const std::size_t before = ctx.buffer.size();
    ++ctx.nesting_depth;
    const bool applied = ctx.apply_subtables_at_position(*lookup, nullptr);
    --ctx.nesting_depth;
    // The nested lookup ran with its own flag and filtering set, so the outer lookup's must be
    // back before anything else steps through the buffer.
    ctx.lookup_flag = saved_flag;
    ctx.mark_filtering_set = saved_set;
    const std::size_t after = ctx.buffer.size();
    if (!applied || after == before) continue;
    if (after > before) {
      const std::size_t d = after - before;
      // The positions array has kMaxContextLength entries, so growing past that would write beyond
      // it.
      if (m.count + d > kMaxContextLength) break;
      // Open a gap of d after the applied index, shifting the later ones by d.
      for (std::size_t j = m.count; j-- > seq + 1;) m.positions[j + d] = m.positions[j] + d;
      // With positions {3, 5, 6}, seq 0 and one glyph added, the shift leaves 6 and 7 at the back
      // and this fills in 4, giving {3, 4, 6, 7}.
      for (std::size_t j = 1; j <= d; ++j) m.positions[seq + j] = at + j;
      m.count += d;
      m.end += d;
    } else {
      const std::size_t d = before - after;
      m.end = std::max(m.end >= d ? m.end - d : 0, at);
      // Positions right after the applied one are taken as the removed glyphs: {3, 4, 6} with seq
      // 0 and d 1 becomes {3, 5}.
      const std::size_t drop = std::min(d, m.count - (seq + 1));
      for (std::size_t j = seq + 1; j + drop < m.count; ++j) {
        std::size_t v = m.positions[j + drop];
        m.positions[j] = v >= d ? v - d : 0;
      }
      m.count -= drop;
    }
  }
  ctx.position = std::min(m.end, ctx.buffer.size());
}

}  // namespace tovu_text::opentype::layout
