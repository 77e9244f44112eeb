/*
 * Runs one layout lookup over a glyph buffer, for both GSUB and GPOS. The walk goes forwards, or
 * backwards for reverse chaining, and picks out glyphs by mask, digest and lookup flag before
 * trying the lookup's subtables at `position` until one applies. A work budget set from the
 * starting buffer size bounds the walk, and running out ends it quietly with what was applied so
 * far. The remaining methods let substitutions write a glyph while keeping its class and ligature
 * state in step.
 */
#include "tovu_text/opentype/layout/apply_context.h"

#include <algorithm>
#include <limits>

#include "tovu_text/opentype/layout/gpos/lookup.h"
#include "tovu_text/opentype/layout/gsub/lookup.h"

namespace tovu_text::opentype::layout {

std::size_t work_limit(std::size_t glyphs) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  // Tested before multiplying, so a huge count saturates instead of wrapping. Ten glyphs give
  // 16384 + 640 = 17024.
  if (glyphs > (kMax - 16384) / 64) return kMax;
  return 16384 + 64 * glyphs;
}

// The digest starts from the buffer's glyphs. The other constructor only binds the reference, so
// the filling waits for this body, when the members exist.
ApplyContext::ApplyContext(GlyphTableKind kind, const LayoutTable& table, const Gdef* gdef,
                           GlyphBuffer& buffer, bool right_to_left, std::size_t max_len)
    : ApplyContext(kind, table, gdef, buffer, right_to_left, max_len, own_digest_) {
  for (const GlyphInfo& info : buffer.infos) digest.add(info.glyph);
}

// Uses the caller's digest as it stands, without adding the buffer's glyphs; it must outlive the
// context.
ApplyContext::ApplyContext(GlyphTableKind kind, const LayoutTable& table, const Gdef* gdef,
                           GlyphBuffer& buffer, bool right_to_left, std::size_t max_len,
                           GlyphDigest& kept_digest)
    : buffer(buffer),
      lookup_list(table.lookup_list),
      gdef(gdef),
      digest(kept_digest),
      ops_budget(work_limit(buffer.size())),
      max_len(max_len),
      table_kind(kind),
      right_to_left(right_to_left) {}

namespace {

// A GSUB extension of format 1 whose target is reverse chaining makes the lookup run backwards.
bool runs_backwards(GlyphTableKind kind, const Lookup& lookup) {
  if (kind != GlyphTableKind::Gsub) return false;
  if (lookup.lookup_type == 8) return true;
  if (lookup.lookup_type != 7) return false;
  for (std::size_t i = 0; i < lookup.subtable_count(); ++i) {
    auto sub = lookup.subtable(i);
    if (!sub) continue;
    Bytes s = *sub;
    // Eight bytes hold the whole extension header, so the unguarded dereferences below cannot
    // fail. The first readable subtable decides for the lookup.
    if (s.size() < 8 || read_u16_at(s, 0) != 1) return false;
    std::uint32_t off = *read_u32_at(s, 4);
    return *read_u16_at(s, 2) == 8 && off <= s.size();
  }
  return false;
}

}  // namespace

bool ApplyContext::apply_lookup_filtered(std::uint16_t lookup_index, std::uint32_t mask,
                                         const LookupDigest* digest) {
  auto lookup = lookup_list.lookup(lookup_index);
  if (!lookup) return false;
  mark_filtering_set = lookup->mark_filtering_set;
  lookup_flag = lookup->lookup_flag;
  lookup_mask = mask;
  const LookupFilter f = filter();
  const GlyphDigest starts = digest ? digest->union_digest : GlyphDigest::full();
  const StartGlyphs* exact = digest && !digest->starts.every ? &digest->starts : nullptr;
  // Whether the glyph is tried at all: in the lookup's mask, maybe in its coverage, not filtered.
  // The digest turns most glyphs away on its own; the exact set sees only what it lets through.
  auto tried = [&](const GlyphInfo& info) {
    return (info.mask & mask) && starts.contains(info.glyph) &&
           (!exact || exact->contains(info.glyph)) && f.accepts(info);
  };
  bool applied = false;
  if (runs_backwards(table_kind, *lookup)) {
    for (std::size_t i = buffer.size(); i-- > 0;) {
      if (!take_op()) break;
      // An earlier application may have shortened the buffer below `i`.
      if (i >= buffer.size()) continue;
      position = i;
      if (tried(buffer.infos[i]) && apply_subtables_at_position(*lookup, digest)) {
        applied = true;
      }
    }
    return applied;
  }
  position = 0;
  for (;;) {
    // Most glyphs are not tried: they are passed over here, each for one unit of the budget as
    // in the steps below (the glyph tried takes one too), up to where the budget runs out.
    const GlyphInfo* infos = buffer.infos.data();
    // Taken anew on each turn, as applying a subtable can change the buffer's length or move its
    // storage.
    const std::size_t n = buffer.size();
    const std::size_t from = position;
    // With position 5, 100 glyphs and 20 units left, the scan stops at 25.
    const std::size_t end = from < n ? from + std::min(ops_budget, n - from) : from;
    std::size_t at = from;
    while (at < end && !tried(infos[at])) ++at;
    const bool found = at < end;
    // Starting at 5 and finding glyph 9 costs five units: four passed over and one tried. The
    // bound on `end` keeps this from going below zero.
    ops_budget -= at - from + (found ? 1 : 0);
    position = at;
    if (!found) break;
    // After a success `position` is left as the subtable set it, so moving on is the subtable's
    // part; only a failed try steps by one here.
    if (apply_subtables_at_position(*lookup, digest)) {
      applied = true;
    } else {
      ++position;
    }
  }
  return applied;
}

bool ApplyContext::apply_subtables_at_position(const Lookup& lookup, const LookupDigest* digest) {
  if (position >= buffer.size()) return false;
  std::size_t valid = 0;
  for (std::size_t i = 0; i < lookup.subtable_count(); ++i) {
    auto sub = lookup.subtable(i);
    if (!sub) continue;
    // Counts readable subtables only, and the digest's lists are indexed the same way: if the
    // second of three is unreadable, the third is entry 1.
    std::size_t entry = valid++;
    if (digest && entry < digest->subtables.size() &&
        !digest->subtables[entry].contains(buffer.infos[position].glyph)) {
      continue;
    }
    // Charged after the digest test, so subtables it rules out cost nothing.
    if (!take_op()) return false;
    auto apply = [&] {
      return table_kind == GlyphTableKind::Gsub
                 ? gsub::apply_subtable(lookup.lookup_type, *sub, *this)
                 : gpos::apply_subtable(lookup.lookup_type, *sub, *this);
    };
    // Saved and put back around the call, so that if applying a subtable re-enters this function,
    // the outer one finds its own tables again.
    const ResolvedTables* outer = resolved;
    resolved = digest && entry < digest->resolved.size() ? &digest->resolved[entry] : nullptr;
    const std::optional<bool> r = apply();
    resolved = outer;
    // Both false and an empty result go on to the next subtable.
    if (r == true) return true;
  }
  return false;
}

void ApplyContext::replace_glyph_in_place(GlyphId glyph) {
  GlyphInfo& info = buffer.infos[position];
  info.glyph = glyph;
  note_glyph(glyph);
  // Without GDEF classes the glyph keeps the classes of the one it replaces.
  if (gdef && gdef->glyph_classes) {
    info.glyph_class = gdef->glyph_class(glyph);
    info.mark_attach_class = gdef->mark_attach_class(glyph);
  }
  info.substituted = true;
}

void ApplyContext::replace_with_ligature(GlyphId glyph, bool is_ligature, std::uint8_t lig_id,
                                         std::uint8_t components) {
  GlyphInfo& info = buffer.infos[position];
  info.glyph = glyph;
  info.substituted = true;
  info.ligated = true;
  info.multiplied = false;
  // When false, the ligature kind, id and component count already on the glyph stay.
  if (is_ligature) {
    info.lig_kind = 1;
    info.lig_id = lig_id;
    info.lig_comp = components;
  }
  note_glyph(glyph);
  if (gdef && gdef->glyph_classes) {
    info.glyph_class = gdef->glyph_class(glyph);
    info.mark_attach_class = gdef->mark_attach_class(glyph);
  } else if (is_ligature) {
    info.glyph_class = GlyphClass::Ligature;
  }
}

// `glyph_class` counts only when GDEF has no classes; if it is empty too, the old class stays.
// `index` must be within the buffer.
void ApplyContext::set_glyph_class(std::size_t index, std::optional<GlyphClass> glyph_class) {
  GlyphInfo& info = buffer.infos[index];
  note_glyph(info.glyph);
  if (gdef && gdef->glyph_classes) {
    info.glyph_class = gdef->glyph_class(info.glyph);
    info.mark_attach_class = gdef->mark_attach_class(info.glyph);
  } else if (glyph_class) {
    info.glyph_class = *glyph_class;
  }
}

}  // namespace tovu_text::opentype::layout
