#pragma once

// The shared structures of the layout tables: coverage tables, class definitions and sorted
// glyph records. Views over font bytes; every read stays inside them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovu_text/glyph_id.h"
#include "tovu_text/opentype/reader.h"

namespace tovu_text::opentype::layout {

struct Coverage {
  std::uint16_t format = 0;  // 1 glyph list, 2 ranges
  std::uint16_t count = 0;
  Bytes records;  // after the 4-byte header

  static std::optional<Coverage> parse(Bytes b);
  // Parses the coverage at a 16-bit offset read at `at` of `base`.
  static std::optional<Coverage> at_offset(Bytes base, std::size_t at);
  std::optional<std::uint16_t> index(GlyphId g) const;
  bool contains(GlyphId g) const { return index(g).has_value(); }
};

struct ClassDef {
  std::uint16_t format = 0;  // 0 empty (every glyph class 0), 1 array, 2 ranges
  GlyphId start_glyph = 0;
  std::uint16_t count = 0;
  Bytes records;

  static std::optional<ClassDef> parse(Bytes b);
  std::uint16_t class_of(GlyphId g) const;
};

// A coverage read into an array over the span of glyphs its records name: answers as
// Coverage::index does for every glyph, since a search can only find a glyph inside that span.
struct ResolvedCoverage {
  GlyphId first = 0;
  std::vector<std::int32_t> indices;  // glyph first + i; -1 when not covered

  // None when the span is wider than `max_span` glyphs.
  static std::optional<ResolvedCoverage> of(const Coverage& c, std::size_t max_span);
  std::optional<std::uint16_t> index(GlyphId g) const {
    const std::uint32_t i = static_cast<std::uint32_t>(g) - first;  // wraps below `first`
    if (i >= indices.size() || indices[i] < 0) return std::nullopt;
    return static_cast<std::uint16_t>(indices[i]);
  }
};

// A coverage's membership as bits over the span its records name: answers as
// Coverage::contains does for every glyph. At most 1024 words, for the widest span.
struct CoverageBits {
  GlyphId first = 0;
  std::vector<std::uint64_t> bits;  // glyph first + i at bit i

  static CoverageBits of(const Coverage& c);
  bool contains(GlyphId g) const {
    const std::uint32_t i = static_cast<std::uint32_t>(g) - first;  // wraps below `first`
    return (i >> 6) < bits.size() && (bits[i >> 6] >> (i & 63) & 1);
  }
};

// The same for a class definition: class 0 outside the span.
struct ResolvedClassDef {
  GlyphId first = 0;
  std::vector<std::uint16_t> classes;

  static std::optional<ResolvedClassDef> of(const ClassDef& c, std::size_t max_span);
  std::uint16_t class_of(GlyphId g) const {
    const std::uint32_t i = static_cast<std::uint32_t>(g) - first;
    return i < classes.size() ? classes[i] : 0;
  }
};

struct SortedRecord {
  std::size_t index;
  Bytes record;
};

// Binary search over fixed-size records that start with a glyph id in ascending order.
std::optional<SortedRecord> find_sorted_record(Bytes records, std::size_t record_size, GlyphId g);

// The bytes from a 16-bit offset read at `at` to the end of `base`; none when the offset word
// does not fit or the offset lies past the end.
inline std::optional<Bytes> offset16(Bytes base, std::size_t at) {
  auto off = read_u16_at(base, at);
  if (!off || *off > base.size()) return std::nullopt;
  return base.subspan(*off);
}

}  // namespace tovu_text::opentype::layout
