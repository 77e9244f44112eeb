/*
 * Copies line metrics and the metric count out of an hhea table; one length check covers all the
 * unchecked reads, the last of which takes bytes 34 and 35.
 */
#include "tovu_text/opentype/hhea.h"

namespace tovu_text::opentype {

std::expected<Hhea, FontError> Hhea::parse(Bytes t) {
  if (t.size() < 36) return std::unexpected(FontError::truncated(Tag("hhea")));
  Hhea h;
  h.ascender = static_cast<std::int16_t>(u16_unchecked(&t[4]));
  h.descender = static_cast<std::int16_t>(u16_unchecked(&t[6]));
  h.line_gap = static_cast<std::int16_t>(u16_unchecked(&t[8]));
  h.advance_width_max = u16_unchecked(&t[10]);
  h.number_of_h_metrics = u16_unchecked(&t[34]);
  return h;
}

}  // namespace tovu_text::opentype
