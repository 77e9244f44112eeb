/*
 * Joins a glyph's entry anchor to the exit anchor of the glyph before it. Horizontally the join is
 * made at once through advances and offsets; vertically only the child's offset from its parent
 * and a link are stored, for propagate to add up later. A chain the child already led is turned
 * round first, so that its glyphs stay joined.
 */
#include "tovu_text/opentype/layout/gpos/cursive.h"

#include <vector>

#include "tovu_text/opentype/layout/coverage.h"
#include "tovu_text/opentype/layout/gpos/mark_array.h"

namespace tovu_text::opentype::layout::gpos {

void reverse_cursive_chain(std::span<GlyphPosition> positions, std::size_t child,
                           std::size_t new_parent) {
  // Walk the old chain from the child, clearing it; the links walked are remembered. Chains
  // are rare and short, so a local list is fine here.
  struct Link {
    std::size_t from;
    std::int32_t chain;
  };
  std::vector<Link> links;
  std::size_t i = child;
  while (true) {
    GlyphPosition& p = positions[i];
    // Only cursive links (kind 2) are turned; a mark attachment ends the walk.
    if (p.attach_chain == 0 || p.attach_kind != 2) break;
    const std::int64_t next = static_cast<std::int64_t>(i) + p.attach_chain;
    const std::int32_t chain = p.attach_chain;
    // Clearing each link on the way also ends the walk if the chain loops.
    p.attach_chain = 0;
    if (next < 0 || static_cast<std::size_t>(next) >= positions.size() ||
        static_cast<std::size_t>(next) == new_parent) {
      break;
    }
    links.push_back({i, chain});
    i = static_cast<std::size_t>(next);
  }
  // From the far end back towards the child, each link points the other way.
  for (std::size_t k = links.size(); k-- > 0;) {
    // Far end first, because a's offset must be read before the next step overwrites it. A chain 4
    // to 3 to 2 becomes 2 to 3 to 4.
    const std::size_t a = links[k].from;
    const auto b = static_cast<std::size_t>(static_cast<std::int64_t>(a) + links[k].chain);
    positions[b].y_offset = -positions[a].y_offset;
    positions[b].attach_chain = -links[k].chain;
    positions[b].attach_kind = 2;
  }
}

std::optional<bool> apply_cursive_attachment(Bytes s, ApplyContext& ctx) {
  if (read_u16_at(s, 0) != 1) return std::nullopt;
  auto cov = Coverage::at_offset(s, 2);
  auto count = read_u16_at(s, 4);
  // The count at 4 was read, so the size is at least 6 and the subtraction cannot wrap.
  if (!cov || !count || s.size() - 6 < 4u * *count) return std::nullopt;
  auto entry_exit = [&](GlyphId g, std::size_t field) -> std::optional<std::uint16_t> {
    auto index = cov->index(g);
    if (!index || *index >= *count) return std::nullopt;
    // Records are four bytes, entry offset then exit offset: the exit of index 2 is at 6 + 8 + 2 =
    // 16.
    std::uint16_t off = *read_u16_at(s, 6 + 4 * std::size_t{*index} + field);
    if (off == 0) return std::nullopt;
    return off;
  };
  const std::size_t cur = ctx.position;
  auto entry_off = entry_exit(ctx.buffer.infos[cur].glyph, 0);
  if (!entry_off) return false;
  SkippingIterator it = ctx.iterator(cur, ctx.lookup_mask);
  auto prev = it.prev();
  if (!prev) return false;
  auto exit_off = entry_exit(ctx.buffer.infos[*prev].glyph, 2);
  if (!exit_off) return false;
  if (*entry_off > s.size() || *exit_off > s.size()) return std::nullopt;
  auto entry = read_anchor(s.subspan(*entry_off));
  auto exit = read_anchor(s.subspan(*exit_off));
  if (!entry || !exit) return std::nullopt;

  ctx.buffer.unsafe_to_break(*prev, cur + 1);
  auto& pos = ctx.buffer.positions;
  GlyphPosition& p = pos[*prev];
  GlyphPosition& c = pos[cur];
  if (!ctx.right_to_left) {
    // With exit x 480, entry x 30 and no offsets yet, p advances 480 and c goes from advance 600
    // to 570 at offset -30. The advance is changed first because it needs the old offset.
    p.x_advance = p.x_offset + exit->x;
    c.x_advance -= c.x_offset + entry->x;
    c.x_offset = -entry->x;
  } else {
    p.x_advance -= p.x_offset + exit->x;
    p.x_offset = -exit->x;
    c.x_advance = c.x_offset + entry->x;
  }
  const bool rtl_flag = ctx.lookup_flag & kRightToLeft;
  // The lookup flag, not the text direction, picks which glyph moves vertically.
  const std::size_t child = rtl_flag ? *prev : cur;
  const std::size_t parent = rtl_flag ? cur : *prev;
  // Must come before the child's link is overwritten below, or its old chain would be lost.
  reverse_cursive_chain(pos, child, parent);
  pos[child].attach_kind = 2;
  pos[child].attach_chain = static_cast<std::int32_t>(static_cast<std::ptrdiff_t>(parent) -
                                                      static_cast<std::ptrdiff_t>(child));
  pos[child].y_offset = rtl_flag ? entry->y - exit->y : exit->y - entry->y;
  // A parent that hung from this child would now form a loop of two, so its link is dropped.
  if (pos[parent].attach_chain == -pos[child].attach_chain) {
    pos[parent].attach_chain = 0;
    pos[parent].y_offset = 0;
  }
  ++ctx.position;
  return true;
}

}  // namespace tovu_text::opentype::layout::gpos
