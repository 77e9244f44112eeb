#pragma once

#include <cstdint>
#include <optional>

#include "tovu_text/opentype/layout/coverage.h"
#include "tovu_text/shape/glyph_buffer.h"

namespace tovu_text::opentype::layout {

// The parts of GDEF that shaping reads: glyph classes, mark attachment classes and mark glyph
// sets. Attachment points and ligature carets are not read.
struct Gdef {
  std::optional<ClassDef> glyph_classes;
  std::optional<ClassDef> mark_attach_classes;
  std::optional<Bytes> mark_glyph_sets;  // from its offset to the end of GDEF

  static std::optional<Gdef> parse(Bytes b);
  // 0 without glyph classes; values above 4 read as 0.
  shape::GlyphClass glyph_class(GlyphId g) const;
  std::uint16_t mark_attach_class(GlyphId g) const;
  // Whether the glyph is in mark glyph set `set`; false when the sets are missing or broken.
  bool in_mark_glyph_set(std::uint16_t set, GlyphId g) const;
};

}  // namespace tovu_text::opentype::layout
