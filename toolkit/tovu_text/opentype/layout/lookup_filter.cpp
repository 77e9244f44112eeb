/*
 * Decides whether a lookup sees a mark: the ignore flag wins, then a filtering set, then the
 * flag's high byte.
 */
#include "tovu_text/opentype/layout/lookup_filter.h"

namespace tovu_text::opentype::layout {

bool LookupFilter::accepts_mark(const GlyphInfo& info) const {
  if (lookup_flag & kIgnoreMarks) return false;
  if (mark_filtering_set) return gdef && gdef->in_mark_glyph_set(*mark_filtering_set, info.glyph);
  // A high byte of 0 admits any mark; a flag of 0x0200 admits only attachment class 2.
  return (lookup_flag >> 8) == 0 || (lookup_flag >> 8) == info.mark_attach_class;
}

}  // namespace tovu_text::opentype::layout
