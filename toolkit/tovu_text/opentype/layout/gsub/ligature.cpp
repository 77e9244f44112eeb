/*
 * Finds the first ligature in the current glyph's set whose components follow in the buffer, then
 * folds the matched glyphs into one. apply_ligature_substitution walks the font's list and hands
 * the successful match to ligate, which edits the buffer. Marks skipped inside the match, and
 * those trailing its last ligature, are renumbered so they still name the right component of the
 * new glyph. That bookkeeping reads the old records, so it runs while they are still in place.
 */
#include "tovu_text/opentype/layout/gsub/ligature.h"

#include <algorithm>

namespace tovu_text::opentype::layout::gsub {

namespace {

// Maps a component number within the last matched glyph to one in the new ligature. With 5
// components so far, 2 of them from that glyph, component 1 becomes 3 + 1 = 4. The result is
// capped at 255 to fit its byte.
std::uint8_t component_in_ligature(unsigned so_far, unsigned last_count, unsigned component) {
  unsigned before = so_far > last_count ? so_far - last_count : 0;
  return static_cast<std::uint8_t>(std::min(255u, before + std::min(last_count, component)));
}

}  // namespace

void ligate(ApplyContext& ctx, GlyphId ligature, const InputMatch& match) {
  auto& infos = ctx.buffer.infos;
  const std::size_t n = match.count;
  const std::size_t p0 = match.positions[0];
  // A base followed only by marks, or a run of marks alone, does not count as a ligature: it gets
  // no new id and its skipped marks keep theirs.
  bool is_ligature =
      !(infos[p0].glyph_class == GlyphClass::Base || infos[p0].glyph_class == GlyphClass::Mark);
  for (std::size_t k = 1; k < n && !is_ligature; ++k) {
    if (infos[match.positions[k]].glyph_class != GlyphClass::Mark) is_ligature = true;
  }
  std::uint8_t id = 0;
  if (is_ligature) {
    // Ids run from 1 to 255 and wrap back to 1, since 0 stands for no ligature.
    ctx.buffer.next_lig_id = ctx.buffer.next_lig_id < 255 ? ctx.buffer.next_lig_id + 1 : 1;
    id = ctx.buffer.next_lig_id;
  }
  // Taken before the replacement below overwrites the first glyph's record.
  unsigned last_id = infos[p0].ligature_id();
  unsigned last_count = infos[p0].lig_kind == 1 ? infos[p0].lig_comp : 1;
  unsigned so_far = last_count;
  ctx.position = p0;
  ctx.replace_with_ligature(ligature, is_ligature, id, match.total_components);
  ctx.buffer.merge_clusters(p0, match.end);
  for (std::size_t k = 1; k < n; ++k) {
    if (is_ligature) {
      // Marks the ligature skipped over belong to the component before them.
      for (std::size_t j = match.positions[k - 1] + 1; j < match.positions[k]; ++j) {
        GlyphInfo& skipped = infos[j];
        // A mark with no component of its own goes to the last component of the glyph before it.
        unsigned comp =
            skipped.lig_kind == 2 && skipped.lig_comp != 0 ? skipped.lig_comp : last_count;
        skipped.lig_kind = 2;
        skipped.lig_id = id;
        skipped.lig_comp = component_in_ligature(so_far, last_count, comp);
      }
    }
    const GlyphInfo& pk = infos[match.positions[k]];
    last_id = pk.ligature_id();
    last_count = pk.lig_kind == 1 ? pk.lig_comp : 1;
    so_far = std::min(255u, so_far + last_count);
  }
  // Erasing from the back keeps the earlier match positions valid.
  for (std::size_t k = n; k-- > 1;) {
    const auto at = static_cast<std::ptrdiff_t>(match.positions[k]);
    infos.erase(infos.begin() + at);
    if (!ctx.buffer.positions.empty())
      ctx.buffer.positions.erase(ctx.buffer.positions.begin() + at);
  }
  // The n - 1 erased glyphs all lay before match.end: a match at 2 and 4 ending at 5 continues at
  // 4.
  const std::size_t next = match.end - (n - 1);
  if (is_ligature && last_id != 0) {
    // Marks after the match that were attached to its last ligature move over to the new one.
    for (std::size_t i = next; i < infos.size(); ++i) {
      GlyphInfo& info = infos[i];
      // Stops at the first glyph that is not a mark of that old ligature, so later text is left
      // alone.
      if (info.lig_kind != 2 || info.lig_id != last_id || info.lig_comp == 0) break;
      info.lig_id = id;
      info.lig_comp = component_in_ligature(so_far, last_count, info.lig_comp);
    }
  }
  ctx.position = next;
}

std::optional<bool> apply_ligature_substitution(Bytes s, ApplyContext& ctx) {
  if (read_u16_at(s, 0) != 1) return std::nullopt;
  std::optional<std::uint16_t> index;
  if (ctx.resolved && ctx.resolved->coverage) {
    index = ctx.resolved->coverage->index(ctx.current().glyph);
  } else {
    auto cov = Coverage::at_offset(s, 2);
    if (!cov) return std::nullopt;
    index = cov->index(ctx.current().glyph);
  }
  if (!index) return false;
  auto sets = read_u16_at(s, 4);
  if (!sets) return std::nullopt;
  if (*index >= *sets) return false;
  auto set_off = read_u16_at(s, 6 + 2 * std::size_t{*index});
  if (!set_off || *set_off > s.size()) return std::nullopt;
  // A zero offset means the covered glyph has no ligatures, which is not an error.
  if (*set_off == 0) return false;
  Bytes set = s.subspan(*set_off);
  auto count = read_u16_at(set, 0);
  if (!count) return std::nullopt;

  SkippingIterator it = ctx.iterator(ctx.position, ctx.lookup_mask);
  auto next = it.next();
  std::optional<GlyphId> next_glyph;
  if (next) next_glyph = ctx.buffer.infos[*next].glyph;

  // Offsets past the set's end and ligatures whose header or components do not fit are
  // skipped; a ligature of several components is tried only when its second one comes next.
  const std::size_t offsets = std::min<std::size_t>(*count, (set.size() - 2) / 2);
  InputMatch match;
  for (std::size_t i = 0; i < offsets; ++i) {
    const std::size_t off = u16_unchecked(set.data() + 2 + 2 * i);
    if (off > set.size() || set.size() - off < 4) continue;
    Bytes lig = set.subspan(off);
    const GlyphId glyph = u16_unchecked(lig.data());
    const std::size_t comps = u16_unchecked(lig.data() + 2);
    // The component count includes the first glyph, which the coverage already matched, so only
    // comps - 1 ids are stored.
    if (comps == 0 || lig.size() - 4 < 2 * (comps - 1)) continue;
    if (comps > 1 && (!next_glyph || *next_glyph != u16_unchecked(lig.data() + 4))) continue;
    SequenceMatcher m{SequenceMatcher::Kind::Glyphs, lig.subspan(4, 2 * (comps - 1)), {}, {}};
    if (!match_input(ctx, m, match)) continue;
    // The first match wins, so the order in the font sets the priority between a longer and a
    // shorter ligature.
    ligate(ctx, glyph, match);
    return true;
  }
  return false;
}

}  // namespace tovu_text::opentype::layout::gsub
