#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

#include "tovu_text/font_error.h"
#include "tovu_text/glyph_id.h"
#include "tovu_text/opentype/reader.h"

namespace tovu_text::opentype {

// A horizontal format 0 subtable of the legacy kern table: its sorted pair array.
struct PairListSubtable {
  std::size_t pairs_start = 0;  // absolute
  std::size_t pairs_end = 0;    // absolute
  std::uint16_t pair_count = 0;
  bool override_values = false;  // coverage bit 3: replace rather than add
  // Where each left glyph's pairs start, indexed by the left glyph, with one more entry for the
  // end of the last: filled only when the pairs are in ascending order, so that a pair's run of
  // equal left glyphs is contiguous and a search within it finds what a search of the whole
  // array finds. Empty otherwise, and then every look-up searches the whole array.
  std::vector<std::uint16_t> first_pair_of_left;
};

struct Kern {
  std::vector<PairListSubtable> subtables;

  static std::expected<Kern, FontError> parse(Bytes font, std::size_t start, std::size_t end);

  // The summed (or overridden) value of the pair, saturated to i16; 0 without a pair.
  // `pair_value` searches only the left glyph's pairs where the subtable has its index;
  // `pair_value_plain` always searches the whole array. The two agree on every input.
  std::int16_t pair_value(Bytes font, GlyphId left, GlyphId right) const;
  std::int16_t pair_value_plain(Bytes font, GlyphId left, GlyphId right) const;
};

}  // namespace tovu_text::opentype
