/*
 * Reads the glyph count from the maxp table, accepting versions 0.5 and 1.0 and refusing a count
 * of zero.
 */
#include "tovu_text/opentype/maxp.h"

namespace tovu_text::opentype {

std::expected<Maxp, FontError> Maxp::parse(Bytes t) {
  constexpr Tag tag("maxp");
  if (t.size() < 6) return std::unexpected(FontError::truncated(tag));
  std::uint32_t version = u32_unchecked(&t[0]);
  if (version != 0x00005000 && version != 0x00010000) {
    return std::unexpected(FontError::malformed(tag, "unknown version"));
  }
  // Version 1.0 must have its full 32 bytes, even though only the count at offset 4 is kept.
  if (version == 0x00010000 && t.size() < 32) return std::unexpected(FontError::truncated(tag));
  Maxp m;
  m.glyph_count = u16_unchecked(&t[4]);
  if (m.glyph_count == 0) return std::unexpected(FontError::malformed(tag, "glyph count is zero"));
  return m;
}

}  // namespace tovu_text::opentype
