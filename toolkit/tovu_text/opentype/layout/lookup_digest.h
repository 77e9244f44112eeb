#pragma once

#include <vector>

#include "tovu_text/opentype/layout/glyph_digest.h"
#include "tovu_text/opentype/layout/layout_table.h"

namespace tovu_text::opentype::layout {

// The glyphs each subtable of a lookup can start at, and their union: lets whole lookups and
// single subtables be skipped without reading them.
struct LookupDigest {
  std::vector<GlyphDigest> subtables;  // one per subtable whose offset lies inside the lookup
  GlyphDigest union_digest;

  static LookupDigest build(GlyphTableKind kind, const Lookup& lookup);
};

// The full digest when the subtable has no readable start coverage.
GlyphDigest subtable_digest(GlyphTableKind kind, std::uint16_t lookup_type, Bytes subtable);

}  // namespace tovu_text::opentype::layout
