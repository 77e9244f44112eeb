#pragma once

// Runs lookups over a glyph buffer: the state of one stage and the walk of one lookup.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tovu_text/glyph_buffer.h"
#include "tovu_text/opentype/layout/gdef.h"
#include "tovu_text/opentype/layout/glyph_digest.h"
#include "tovu_text/opentype/layout/layout_table.h"
#include "tovu_text/opentype/layout/lookup_digest.h"
#include "tovu_text/opentype/layout/lookup_filter.h"
#include "tovu_text/opentype/layout/skipping_iterator.h"

namespace tovu_text::opentype::layout {

// 16384 + 64 per glyph, saturating: the stage's operation budget and the length limit.
std::size_t work_limit(std::size_t glyphs);

class ApplyContext {
 public:
  // `max_len` is the length no growing substitution may exceed; the caller fixes it once for
  // the whole shaping call.
  ApplyContext(GlyphTableKind kind, const LayoutTable& table, const Gdef* gdef, GlyphBuffer& buffer,
               bool right_to_left, std::size_t max_len);
  // The same with the caller's digest, which must hold every glyph of the buffer (more do no
  // harm); the context adds each glyph it puts in, so the digest can go on to the next stage.
  ApplyContext(GlyphTableKind kind, const LayoutTable& table, const Gdef* gdef, GlyphBuffer& buffer,
               bool right_to_left, std::size_t max_len, GlyphDigest& kept_digest);
  ApplyContext(const ApplyContext&) = delete;
  ApplyContext& operator=(const ApplyContext&) = delete;

 private:
  GlyphDigest own_digest_;

 public:
  GlyphBuffer& buffer;
  LookupList lookup_list;
  const Gdef* gdef;
  std::size_t position = 0;
  // Every glyph the buffer holds or held during the stage.
  GlyphDigest& digest;
  // The same exactly, when the caller keeps it; added to wherever the digest is.
  GlyphBits* present = nullptr;
  std::size_t ops_budget;
  std::size_t max_len;
  std::uint32_t lookup_mask = ~0u;
  std::optional<std::uint16_t> mark_filtering_set;
  std::uint16_t lookup_flag = 0;
  GlyphTableKind table_kind;
  bool right_to_left;
  std::uint8_t nesting_depth = 0;
  // The resolved tables of the subtable being applied, when the plan has them; null while any
  // other subtable applies, nested ones included.
  const ResolvedTables* resolved = nullptr;

  LookupFilter filter() const { return {gdef, mark_filtering_set, lookup_flag}; }
  SkippingIterator iterator(std::size_t from, std::uint32_t mask) const {
    // The filter is built in place rather than copied from filter(): iterators are made for
    // nearly every glyph a lookup tries.
    return {{gdef, mark_filtering_set, lookup_flag}, buffer.infos, from, mask};
  }
  GlyphInfo& current() { return buffer.infos[position]; }

  // Takes one unit of the budget; false when it is spent.
  bool take_op() {
    if (ops_budget == 0) return false;
    --ops_budget;
    return true;
  }

  // Applies one lookup over the whole buffer; true when any subtable applied anywhere.
  bool apply_lookup_filtered(std::uint16_t lookup_index, std::uint32_t mask,
                             const LookupDigest* digest);
  bool apply_subtables_at_position(const Lookup& lookup, const LookupDigest* digest);

  void replace_glyph_in_place(GlyphId glyph);
  void replace_with_ligature(GlyphId glyph, bool is_ligature, std::uint8_t lig_id,
                             std::uint8_t components);
  void set_glyph_class(std::size_t index, std::optional<GlyphClass> glyph_class);

 private:
  void note_glyph(GlyphId glyph) {
    digest.add(glyph);
    if (present) present->add(glyph);
  }
};

}  // namespace tovu_text::opentype::layout
