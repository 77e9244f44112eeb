/*
 * Parses coverage tables and class definitions, finds glyphs in them by binary search, and expands
 * them into arrays or bit sets that answer without a search. The parse functions check that the
 * counted records fit, and the searches rely on this when they read unchecked. The expanded forms
 * must give the same answers as the searches, even for records that are out of order, so they ask
 * the search itself wherever the two could differ.
 */
#include "tovu_text/opentype/layout/coverage.h"

#include <algorithm>
#include <utility>

namespace tovu_text::opentype::layout {

std::optional<Coverage> Coverage::parse(Bytes b) {
  auto format = read_u16_at(b, 0);
  auto count = read_u16_at(b, 2);
  if (!format || !count) return std::nullopt;
  // Size 0 marks an unknown format. Otherwise it is the record size: two ranges need 12 bytes
  // after the header.
  std::size_t size = *format == 1 ? 2 : *format == 2 ? 6 : 0;
  if (size == 0 || b.size() - 4 < size * *count) return std::nullopt;
  return Coverage{*format, *count, b.subspan(4, size * *count)};
}

std::optional<Coverage> Coverage::at_offset(Bytes base, std::size_t at) {
  auto sub = offset16(base, at);
  if (!sub) return std::nullopt;
  return parse(*sub);
}

std::optional<std::uint16_t> Coverage::index(GlyphId g) const {
  const std::uint8_t* p = records.data();
  if (format == 1) {
    std::size_t lo = 0, hi = count;
    while (lo < hi) {
      std::size_t mid = (lo + hi) / 2;
      GlyphId v = u16_unchecked(p + 2 * mid);
      if (v < g) {
        lo = mid + 1;
      } else if (v > g) {
        hi = mid;
      } else {
        return static_cast<std::uint16_t>(mid);
      }
    }
    return std::nullopt;
  }
  std::size_t lo = 0, hi = count;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    const std::uint8_t* r = p + 6 * mid;
    GlyphId start = u16_unchecked(r), end = u16_unchecked(r + 2);
    if (g < start) {
      hi = mid;
    } else if (g > end) {
      lo = mid + 1;
    } else {
      std::uint16_t base = u16_unchecked(r + 4);
      // A range of glyphs 10 to 14 with base 5 gives glyph 12 the index 5 + 2 = 7. A sum past
      // 65535 wraps to less than `base`, which the next line detects.
      auto idx = static_cast<std::uint16_t>(base + (g - start));
      if (idx < base) return std::nullopt;  // wrapped past 65535
      return idx;
    }
  }
  return std::nullopt;
}

std::optional<ClassDef> ClassDef::parse(Bytes b) {
  auto format = read_u16_at(b, 0);
  if (!format) return std::nullopt;
  if (*format == 1) {
    auto start = read_u16_at(b, 2);
    auto count = read_u16_at(b, 4);
    if (!start || !count || b.size() - 6 < 2u * *count) return std::nullopt;
    return ClassDef{1, *start, *count, b.subspan(6, 2u * *count)};
  }
  if (*format == 2) {
    auto count = read_u16_at(b, 2);
    if (!count || b.size() - 4 < 6u * *count) return std::nullopt;
    return ClassDef{2, 0, *count, b.subspan(4, 6u * *count)};
  }
  return std::nullopt;
}

std::uint16_t ClassDef::class_of(GlyphId g) const {
  const std::uint8_t* p = records.data();
  if (format == 1) {
    // Glyphs below the start are ruled out first, because the 16-bit subtraction would wrap. With
    // start 100 and count 3, glyph 102 reads entry 2 and glyph 103 falls to class 0.
    if (g < start_glyph) return 0;
    auto i = static_cast<std::uint16_t>(g - start_glyph);
    return i < count ? u16_unchecked(p + 2 * i) : 0;
  }
  // A default ClassDef has format 0 and ends here, without touching its empty records.
  if (format != 2) return 0;
  std::size_t lo = 0, hi = count;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    const std::uint8_t* r = p + 6 * mid;
    if (g < u16_unchecked(r)) {
      hi = mid;
    } else if (g > u16_unchecked(r + 2)) {
      lo = mid + 1;
    } else {
      return u16_unchecked(r + 4);
    }
  }
  return 0;
}

namespace {

// The span [lo, hi] of glyphs named by fixed-size records: a glyph at offset 0 of each, and the
// range's end at offset 2 when `ranges`; none for no records (or only empty ranges).
std::optional<std::pair<std::uint32_t, std::uint32_t>> record_span(Bytes records, std::size_t count,
                                                                   std::size_t size, bool ranges) {
  // The bounds start crossed, so they stay crossed when no record counts. Each record is looked at
  // because font data need not be sorted.
  std::uint32_t lo = 0xFFFF, hi = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* r = records.data() + size * i;
    const std::uint32_t a = u16_unchecked(r), b = ranges ? u16_unchecked(r + 2) : a;
    // A reversed range can match no glyph in a search, so it must not widen the span.
    if (a > b) continue;
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  }
  if (lo > hi) return std::nullopt;
  return std::pair{lo, hi};
}

}  // namespace

std::optional<ResolvedCoverage> ResolvedCoverage::of(const Coverage& c, std::size_t max_span) {
  ResolvedCoverage out;
  auto span = record_span(c.records, c.count, c.format == 1 ? 2 : 6, c.format != 1);
  // No records is not a failure: the empty result covers no glyph.
  if (!span) return out;
  // The span holds one glyph more than this difference, so a limit of 100 accepts glyphs 0 to 99
  // and refuses 0 to 100.
  if (span->second - span->first >= max_span) return std::nullopt;
  out.first = static_cast<GlyphId>(span->first);
  out.indices.resize(span->second - span->first + 1);
  // The counter is 32 bits wide so that the loop can end when the span reaches glyph 65535.
  for (std::uint32_t g = span->first; g <= span->second; ++g) {
    auto index = c.index(static_cast<GlyphId>(g));
    out.indices[g - span->first] = index ? std::int32_t{*index} : -1;
  }
  return out;
}

namespace {

// Whether a search of the coverage finds exactly the glyphs its records name: records in
// strictly ascending order, ranges not empty and not wrapping past index 65535.
bool searchable(const Coverage& c) {
  const std::uint8_t* p = c.records.data();
  std::uint32_t next = 0;  // the lowest glyph the next record may start at
  for (std::size_t i = 0; i < c.count; ++i) {
    if (c.format == 1) {
      const std::uint32_t g = u16_unchecked(p + 2 * i);
      if (g < next) return false;
      next = g + 1;
    } else {
      const std::uint8_t* r = p + 6 * i;
      const std::uint32_t start = u16_unchecked(r), end = u16_unchecked(r + 2);
      // Ranges 5 to 9 and 9 to 12 fail, as 9 is below the next allowed start of 10. A range whose
      // indices pass 65535 fails too, since Coverage::index finds no index for its last glyphs.
      if (start < next || end < start || u16_unchecked(r + 4) + (end - start) > 0xFFFF) {
        return false;
      }
      next = end + 1;
    }
  }
  return true;
}

}  // namespace

CoverageBits CoverageBits::of(const Coverage& c) {
  CoverageBits out;
  const bool ranges = c.format != 1;
  auto span = record_span(c.records, c.count, ranges ? 6 : 2, ranges);
  if (!span) return out;
  out.first = static_cast<GlyphId>(span->first);
  // One word holds 64 glyphs: a span from 10 to 80 needs 70 / 64 + 1 = 2 words.
  out.bits.assign((span->second - span->first) / 64 + 1, 0);
  auto set = [&](std::uint32_t g) {
    const std::uint32_t k = g - span->first;
    out.bits[k >> 6] |= 1ull << (k & 63);
  };
  // With records out of order or overlapping, a search can miss glyphs that a record names. Each
  // glyph of the span is then put to the search, so that the bits agree with Coverage::contains.
  if (!searchable(c)) {
    for (std::uint32_t g = span->first; g <= span->second; ++g) {
      if (c.contains(static_cast<GlyphId>(g))) set(g);
    }
    return out;
  }
  const std::uint8_t* p = c.records.data();
  for (std::size_t i = 0; i < c.count; ++i) {
    const std::uint8_t* r = p + (ranges ? 6 : 2) * i;
    const std::uint32_t a = u16_unchecked(r), b = ranges ? u16_unchecked(r + 2) : a;
    // Here the records are known to be in order, so their glyphs are set directly, without a
    // search for each.
    for (std::uint32_t g = a; g <= b; ++g) set(g);
  }
  return out;
}

std::optional<ResolvedClassDef> ResolvedClassDef::of(const ClassDef& c, std::size_t max_span) {
  ResolvedClassDef out;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> span;
  if (c.format == 1 && c.count > 0) {
    // The array may claim glyphs past the last possible id: start 65530 with count 10 would end at
    // 65539 and is cut to 65535.
    span = std::pair<std::uint32_t, std::uint32_t>{
        c.start_glyph, std::min<std::uint32_t>(0xFFFF, std::uint32_t{c.start_glyph} + c.count - 1)};
  } else if (c.format == 2) {
    span = record_span(c.records, c.count, 6, true);
  }
  // An empty definition, format 0 included, resolves to an empty array, which gives every glyph
  // class 0.
  if (!span) return out;
  if (span->second - span->first >= max_span) return std::nullopt;
  out.first = static_cast<GlyphId>(span->first);
  out.classes.resize(span->second - span->first + 1);
  for (std::uint32_t g = span->first; g <= span->second; ++g) {
    out.classes[g - span->first] = c.class_of(static_cast<GlyphId>(g));
  }
  return out;
}

std::optional<SortedRecord> find_sorted_record(Bytes records, std::size_t record_size, GlyphId g) {
  // Bytes left over after the last whole record are ignored by the division. `record_size` must
  // not be 0, and at least 2 for the glyph id to lie inside the record.
  std::size_t lo = 0, hi = records.size() / record_size;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    GlyphId v = u16_unchecked(records.data() + mid * record_size);
    if (v < g) {
      lo = mid + 1;
    } else if (v > g) {
      hi = mid;
    } else {
      return SortedRecord{mid, records.subspan(mid * record_size, record_size)};
    }
  }
  return std::nullopt;
}

}  // namespace tovu_text::opentype::layout
