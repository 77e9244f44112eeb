/*
 * Decodes the OS/2 table's weight, width, strikeout, line metrics and style flags from fixed
 * offsets, after one length check that covers the unchecked reads following it.
 */
#include "tovu_text/opentype/os2.h"

namespace tovu_text::opentype {

std::expected<Os2, FontError> Os2::parse(Bytes t) {
  // The version field itself needs 2 bytes; anything that short is truncated in any version.
  std::uint16_t version = t.size() >= 2 ? u16_unchecked(&t[0]) : 0;
  // The last version 0 read ends at byte 74 and the last version 2 read at byte 90, so these
  // minimums keep both inside. A table under 2 bytes counts as version 0 and fails against 78.
  std::size_t needed = version == 0 ? 78 : version == 1 ? 86 : 96;
  if (t.size() < needed) return std::unexpected(FontError::truncated(Tag("OS/2")));
  auto i16 = [&](std::size_t off) { return static_cast<std::int16_t>(u16_unchecked(&t[off])); };
  Os2 o;
  o.weight_class = u16_unchecked(&t[4]);
  o.width_class = u16_unchecked(&t[6]);
  o.strikeout_size = i16(26);
  o.strikeout_position = i16(28);
  std::uint16_t fs_selection = u16_unchecked(&t[62]);
  o.italic = (fs_selection & 0x0001) != 0;
  o.use_typo_metrics = (fs_selection & 0x0080) != 0;
  o.oblique = (fs_selection & 0x0200) != 0;
  o.typo_ascender = i16(68);
  o.typo_descender = i16(70);
  o.typo_line_gap = i16(72);
  if (version >= 2) {
    if (std::int16_t v = i16(86); v > 0) o.x_height = v;
    if (std::int16_t v = i16(88); v > 0) o.cap_height = v;
  }
  return o;
}

}  // namespace tovu_text::opentype
