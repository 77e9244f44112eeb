/*
 * Expands the current glyph into the sequence its coverage index selects, which may be one glyph,
 * several or none. A single glyph is replaced in place, an empty sequence deletes the glyph, and a
 * longer one is inserted as copies that are then given their ids.
 */
#include "tovu_text/opentype/layout/gsub/multiple.h"

#include <algorithm>

#include "tovu_text/opentype/layout/context.h"

namespace tovu_text::opentype::layout::gsub {

std::optional<bool> apply_multiple_substitution(Bytes s, ApplyContext& ctx) {
  if (read_u16_at(s, 0) != 1) return std::nullopt;
  auto cov = Coverage::at_offset(s, 2);
  if (!cov) return std::nullopt;
  auto index = cov->index(ctx.current().glyph);
  if (!index) return false;
  Indexed seq = indexed_subtable(s, 4, *index);
  if (seq.malformed) return std::nullopt;
  if (!seq.bytes) return false;
  Bytes b = *seq.bytes;
  auto count = read_u16_at(b, 0);
  if (!count || b.size() - 2 < 2u * *count) return std::nullopt;
  const std::size_t n = *count;
  if (n == 1) {
    ctx.replace_glyph_in_place(u16_unchecked(b.data() + 2));
    ++ctx.position;
    return true;
  }
  // Refuses growth past the limit before anything is changed: a sequence of 3 adds 2 glyphs.
  if (n > 0 && ctx.buffer.size() + (n - 1) > ctx.max_len) return false;
  const GlyphInfo old = ctx.current();
  const std::size_t at = ctx.position;
  if (n == 0) {
    // The position stays put, because the glyph after the deleted one now sits there.
    ctx.buffer.replace_with_sequence(at, std::span<const GlyphId>());
    return true;
  }
  // Copies of the replaced record, then the ids straight from the font: no list is built.
  auto& infos = ctx.buffer.infos;
  // The original stays at `at` and n - 1 copies follow it; positions, when present, must grow
  // equally to stay parallel.
  infos.insert(infos.begin() + static_cast<std::ptrdiff_t>(at + 1), n - 1, old);
  if (!ctx.buffer.positions.empty()) {
    auto& pos = ctx.buffer.positions;
    pos.insert(pos.begin() + static_cast<std::ptrdiff_t>(at + 1), n - 1, pos[at]);
  }
  const bool keeps_ligature = old.lig_kind != 0 && old.lig_id != 0;
  for (std::size_t i = 0; i < n; ++i) {
    GlyphInfo& info = infos[at + i];
    info.glyph = u16_unchecked(b.data() + 2 + 2 * i);
    info.substituted = true;
    info.multiplied = true;
    // Without an earlier ligature to keep, the outputs are numbered from 0 with no ligature id, so
    // the third gets component 2.
    if (!keeps_ligature) {
      info.lig_kind = 2;
      info.lig_id = 0;
      info.lig_comp = static_cast<std::uint8_t>(std::min<std::size_t>(i, 255));
    }
    // The pieces of a split ligature are no longer ligatures, so Base is passed as their class.
    ctx.set_glyph_class(at + i, old.glyph_class == GlyphClass::Ligature
                                    ? std::optional(GlyphClass::Base)
                                    : std::nullopt);
  }
  ctx.position = at + n;
  return true;
}

}  // namespace tovu_text::opentype::layout::gsub
