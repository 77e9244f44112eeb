#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tovu_text/opentype/layout/coverage.h"
#include "tovu_text/opentype/layout/glyph_digest.h"
#include "tovu_text/opentype/layout/layout_table.h"

namespace tovu_text::opentype::layout {

// Every glyph any subtable of a lookup can start at, exactly: a superset of the glyphs its
// coverages accept. `every` when some start coverage is unreadable or the glyphs spread too
// wide to keep as bits; the digest then decides alone.
struct StartGlyphs {
  static constexpr std::uint32_t kMaxSpan = 4096;

  GlyphId first = 0;
  std::vector<std::uint64_t> bits;  // glyph first + i at bit i
  std::vector<GlyphId> few;         // all of them when there are at most kFew, else empty
  bool every = true;

  static constexpr std::size_t kFew = 8;

  bool contains(GlyphId g) const {
    const std::uint32_t i = static_cast<std::uint32_t>(g) - first;  // wraps below `first`
    return (i >> 6) < bits.size() && (bits[i >> 6] >> (i & 63) & 1);
  }
};

// A pair adjustment subtable's coverage and (format 2) class definitions read into arrays,
// answering as their searches do.
struct ResolvedPairs {
  static constexpr std::size_t kMaxSpan = 8192;

  ResolvedCoverage coverage;
  std::optional<ResolvedClassDef> first_classes, second_classes;

  // None unless the subtable reads as a pair adjustment and every table fits kMaxSpan.
  static std::optional<ResolvedPairs> of(Bytes subtable);
};

// The glyphs each subtable of a lookup can start at, and their union: lets whole lookups and
// single subtables be skipped without reading them.
struct LookupDigest {
  std::vector<GlyphDigest> subtables;  // one per subtable whose offset lies inside the lookup
  // Parallel to `subtables` in GPOS pair adjustment lookups, empty in the others.
  std::vector<std::optional<ResolvedPairs>> pairs;
  GlyphDigest union_digest;
  StartGlyphs starts;

  // False only when no glyph of a buffer summarised by `present` can start the lookup.
  bool may_apply(const GlyphDigest& present) const {
    if (!union_digest.intersects(present)) return false;
    if (starts.every || starts.few.empty()) return true;
    for (GlyphId g : starts.few) {
      if (present.contains(g)) return true;
    }
    return false;
  }
  // False only when the lookup cannot start at glyph g.
  bool may_start(GlyphId g) const {
    return starts.every ? union_digest.contains(g) : starts.contains(g);
  }

  static LookupDigest build(GlyphTableKind kind, const Lookup& lookup);
};

// The full digest when the subtable has no readable start coverage.
GlyphDigest subtable_digest(GlyphTableKind kind, std::uint16_t lookup_type, Bytes subtable);

}  // namespace tovu_text::opentype::layout
