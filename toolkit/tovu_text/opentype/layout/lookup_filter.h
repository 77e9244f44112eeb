/*
 * Tests one glyph at a time against a lookup's flag, switching on the glyph's class. Bases and
 * ligatures depend on a single flag bit each, while marks go on to accepts_mark, which may also
 * consult the filtering set or the attachment class.
 */
#pragma once

#include <cstdint>
#include <optional>

#include "tovu_text/glyph_buffer.h"
#include "tovu_text/opentype/layout/gdef.h"

namespace tovu_text::opentype::layout {

inline constexpr std::uint16_t kIgnoreBaseGlyphs = 0x0002;
inline constexpr std::uint16_t kIgnoreLigatures = 0x0004;
inline constexpr std::uint16_t kIgnoreMarks = 0x0008;
inline constexpr std::uint16_t kUseMarkFilteringSet = 0x0010;
inline constexpr std::uint16_t kRightToLeft = 0x0001;

// Which glyphs a lookup sees, by its flag, mark filtering set and GDEF.
struct LookupFilter {
  const Gdef* gdef = nullptr;
  // When set, this replaces the attachment class test, and a null gdef then rejects every mark.
  std::optional<std::uint16_t> mark_filtering_set;
  std::uint16_t lookup_flag = 0;

  bool accepts(const GlyphInfo& info) const {
    switch (info.glyph_class) {
      case GlyphClass::Base:
        return !(lookup_flag & kIgnoreBaseGlyphs);
      case GlyphClass::Ligature:
        return !(lookup_flag & kIgnoreLigatures);
      case GlyphClass::Mark:
        return accepts_mark(info);
      case GlyphClass::Unclassified:
      case GlyphClass::Component:
        return true;
    }
    return true;
  }

 private:
  bool accepts_mark(const GlyphInfo& info) const;
};

}  // namespace tovu_text::opentype::layout
