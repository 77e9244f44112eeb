/*
 * Derives a face's vertical metrics from hhea, OS/2 and post, with proportions of the em standing
 * in for absent tables.
 */
#include "tovu_text/font_metrics.h"

#include <algorithm>

#include "tovu_text/opentype/hhea.h"
#include "tovu_text/opentype/os2.h"

namespace tovu_text {

FontMetrics FontMetrics::from_tables(std::uint16_t upem, const opentype::Hhea& hhea,
                                     const std::optional<opentype::Os2>& os2,
                                     std::optional<UnderlineMetrics> post) {
  FontMetrics m;
  m.units_per_em = upem;
  // The OS/2 values win when the face asks for them or when hhea leaves both ascender and
  // descender at zero.
  bool typo = os2 && (os2->use_typo_metrics || (hhea.ascender == 0 && hhea.descender == 0));
  std::int16_t descender = typo ? os2->typo_descender : hhea.descender;
  m.ascent = typo ? os2->typo_ascender : hhea.ascender;
  // Widened before negating: -200 becomes 200, but -32768 would become 32768, which 16 bits cannot
  // hold, so it is capped at 32767.
  m.descent = static_cast<std::int16_t>(std::min(-std::int32_t{descender}, 32767));
  m.line_gap = typo ? os2->typo_line_gap : hhea.line_gap;
  if (post) {
    m.underline_position = post->position;
    m.underline_thickness = post->thickness;
  } else {
    m.underline_position = static_cast<std::int16_t>(-(upem / 10));
    // 1000 units give 50; an em of 16 would give 0, so at least 1 is kept.
    m.underline_thickness = static_cast<std::int16_t>(std::max(upem / 20, 1));
  }
  if (os2) {
    m.strikeout_position = os2->strikeout_position;
    m.strikeout_size = os2->strikeout_size;
    m.x_height = os2->x_height;
    m.cap_height = os2->cap_height;
  } else {
    m.strikeout_position = static_cast<std::int16_t>(upem * 3 / 10);
    m.strikeout_size = m.underline_thickness;
  }
  return m;
}

}  // namespace tovu_text
