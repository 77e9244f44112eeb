/*
 * Turns the raw head table into a Head: one length check covers the unchecked reads, and the two
 * fields with a limited range are tested before anything is stored, so a caller gets a whole Head
 * or an error.
 */
#include "tovu_text/opentype/head.h"

namespace tovu_text::opentype {

std::expected<Head, FontError> Head::parse(Bytes t) {
  constexpr Tag tag("head");
  // The furthest read takes bytes 50 and 51.
  if (t.size() < 52) return std::unexpected(FontError::truncated(tag));
  auto i16 = [&](std::size_t off) { return static_cast<std::int16_t>(u16_unchecked(&t[off])); };
  std::int16_t loc_format = i16(50);
  if (loc_format != 0 && loc_format != 1) {
    return std::unexpected(FontError::malformed(tag, "index to loc format is neither 0 nor 1"));
  }
  std::uint16_t upem = u16_unchecked(&t[18]);
  // This also keeps zero out of units_per_em.
  if (upem < 16 || upem > 16384) {
    return std::unexpected(FontError::malformed(tag, "units per em is outside 16 to 16384"));
  }
  std::uint16_t mac_style = u16_unchecked(&t[44]);
  Head h;
  h.units_per_em = upem;
  h.x_min = i16(36);
  h.y_min = i16(38);
  h.x_max = i16(40);
  h.y_max = i16(42);
  h.bold = (mac_style & 1) != 0;
  h.italic = (mac_style & 2) != 0;
  h.index_to_loc_format = static_cast<std::uint8_t>(loc_format);
  return h;
}

}  // namespace tovu_text::opentype
