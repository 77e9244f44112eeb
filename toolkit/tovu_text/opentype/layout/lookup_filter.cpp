#include "tovu_text/opentype/layout/lookup_filter.h"

namespace tovu_text::opentype::layout {

bool LookupFilter::accepts(const shape::GlyphInfo& info) const {
  switch (info.glyph_class) {
    case 1:
      return !(lookup_flag & kIgnoreBaseGlyphs);
    case 2:
      return !(lookup_flag & kIgnoreLigatures);
    case 3:
      if (lookup_flag & kIgnoreMarks) return false;
      if (mark_filtering_set)
        return gdef && gdef->in_mark_glyph_set(*mark_filtering_set, info.glyph);
      return (lookup_flag >> 8) == 0 || (lookup_flag >> 8) == info.mark_attach_class;
    default:
      return true;
  }
}

}  // namespace tovu_text::opentype::layout
