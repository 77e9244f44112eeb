/*
 * Turns characters into glyph numbers through a font's cmap table. Cmap::parse collects the
 * Unicode encoding records, ranks them, and keeps the best one whose arrays fit, as offsets rather
 * than a copy. It then builds a block index that narrows later binary searches. A lookup cuts the
 * subtable out of the font bytes again on each call, so callers must pass the bytes that were
 * parsed. CmapPages::of runs that same lookup over the pages segments reach, trading memory for a
 * search-free answer.
 */
#include "tovu_text/opentype/cmap.h"

#include <algorithm>
#include <vector>

namespace tovu_text::opentype {

namespace {

constexpr Tag kCmap("cmap");

// Checks that a candidate's header and arrays fit between its start and the table's end.
std::optional<FontError> check_subtable(Bytes t, std::size_t off, Cmap::Format format) {
  // The subtraction cannot wrap: parse has already read a format number at off, so off lies inside
  // the table.
  std::size_t avail = t.size() - off;
  auto truncated = FontError::truncated(kCmap);
  switch (format) {
    case Cmap::Format::Format0:
      // A 6-byte header and one glyph byte for each of 256 characters.
      if (avail < 262) return truncated;
      return std::nullopt;
    case Cmap::Format::Format4: {
      if (avail < 8) return truncated;
      std::size_t seg_x2 = u16_unchecked(&t[off + 6]);
      // The field holds twice the segment count and is also the byte length of each array, so an
      // odd value would split a 16-bit entry.
      if (seg_x2 % 2 != 0) return FontError::malformed(kCmap, "format 4 segment count is odd");
      // Four arrays of seg_x2 bytes, a 14-byte header and 2 bytes of padding after the ends. Three
      // segments give seg_x2 = 6 and need 40 bytes.
      if (avail < 16 + 4 * seg_x2) return truncated;
      return std::nullopt;
    }
    case Cmap::Format::Format6: {
      if (avail < 10) return truncated;
      std::size_t count = u16_unchecked(&t[off + 8]);
      if (avail < 10 + 2 * count) return truncated;
      return std::nullopt;
    }
    case Cmap::Format::Format12: {
      if (avail < 16) return truncated;
      // Held in 64 bits so that 12 times a count near 2^32 cannot wrap and pass the size test.
      std::uint64_t groups = u32_unchecked(&t[off + 12]);
      if (avail < 16 + 12 * groups) return truncated;
      return std::nullopt;
    }
  }
  return truncated;
}

// The first segment of [lo, hi) whose end is at or above c; hi when none is.
template <class ReadEnd>
std::size_t first_end_at_or_above(ReadEnd end_of, std::size_t lo, std::size_t hi, char32_t c) {
  // Segments before lo end below c, and those from hi on end at or above it, which holds only
  // while the ends ascend.
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (end_of(mid) < c) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

constexpr std::size_t kBlockShift = 6;
constexpr std::size_t kBlocks = 0x10000 >> kBlockShift;

}  // namespace

std::expected<Cmap, FontError> Cmap::parse(Bytes font, std::size_t start, std::size_t end,
                                           std::uint16_t glyph_count) {
  if (start > end || end > font.size() || end - start < 4) {
    return std::unexpected(FontError::truncated(kCmap));
  }
  Bytes t = font.subspan(start, end - start);
  std::size_t num_tables = u16_unchecked(&t[2]);
  std::vector<Candidate> candidates;
  std::optional<std::size_t> uvs;
  for (std::size_t i = 0; i < num_tables; ++i) {
    std::size_t rec = 4 + 8 * i;
    // A record list cut short fails the whole table, while a record whose subtable offset is
    // unreadable is merely skipped below.
    if (t.size() < rec + 8) return std::unexpected(FontError::truncated(kCmap));
    std::uint16_t platform = u16_unchecked(&t[rec]);
    std::uint16_t encoding = u16_unchecked(&t[rec + 2]);
    std::size_t off = u32_unchecked(&t[rec + 4]);
    auto format = read_u16_at(t, off);
    if (!format) continue;
    // This pair carries variation sequences, not a character map, so it never becomes a candidate.
    // The first format 14 subtable is the one kept.
    if (platform == 0 && encoding == 5) {
      if (*format == 14 && !uvs) uvs = off;
      continue;
    }
    std::uint8_t rank = 0;
    if (platform == 0) {
      rank = 1;
    } else if (platform == 3 && encoding == 1) {
      rank = 2;
    } else if (platform == 3 && encoding == 10) {
      rank = 3;
    } else {
      continue;
    }
    switch (*format) {
      case 0:
        candidates.push_back({off, 0, rank, Format::Format0});
        break;
      case 4:
        candidates.push_back({off, 1, rank, Format::Format4});
        break;
      case 6:
        candidates.push_back({off, 0, rank, Format::Format6});
        break;
      case 12:
        candidates.push_back({off, 2, rank, Format::Format12});
        break;
      default:
        break;
    }
  }
  // Format outweighs platform: a format 12 table of rank 1 comes before a format 4 table of rank
  // 3. The stable sort leaves equal candidates in file order.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) {
                     if (a.format_class != b.format_class) return a.format_class > b.format_class;
                     return a.platform_rank > b.platform_rank;
                   });

  std::optional<FontError> first_failure;
  for (const Candidate& c : candidates) {
    // A damaged candidate gives way to the next one. The error reported when none fits is that of
    // the best-ranked candidate.
    if (auto err = check_subtable(t, c.offset, c.format)) {
      if (!first_failure) first_failure = err;
      continue;
    }
    Cmap cmap;
    cmap.subtable_start = start + c.offset;
    cmap.table_end = end;
    cmap.format = c.format;
    cmap.glyph_count = glyph_count;
    // Variation selectors are optional: if the 10-byte header or the 11-byte records do not fit,
    // they are left out and the parse still succeeds.
    if (uvs && t.size() - *uvs >= 10) {
      std::uint64_t records = u32_unchecked(&t[*uvs + 6]);
      if (t.size() - *uvs >= 10 + 11 * records) {
        cmap.variation_selectors = VariationSelectors{start + *uvs, end};
      }
    }
    // Must follow the assignments above, since it reads the offsets and format from the members.
    cmap.index_blocks(font);
    return cmap;
  }
  if (first_failure) return std::unexpected(*first_failure);
  return std::unexpected(
      FontError::malformed(kCmap, "no Unicode subtable in format 0, 4, 6, or 12"));
}

void Cmap::index_blocks(Bytes font) {
  // Cleared before any return, because an empty index is what sends search_range to the whole
  // array.
  block_first.clear();
  if (format != Format::Format4 && format != Format::Format12) return;
  // The unchecked reads below rely on check_subtable having accepted this subtable.
  Bytes t = font.subspan(subtable_start, table_end - subtable_start);
  // The same segment arrays and counts the lookup reads.
  std::size_t count = 0;
  const std::uint8_t* ends = nullptr;
  std::size_t stride = 0;
  if (format == Format::Format4) {
    count = u16_unchecked(&t[6]) / 2;
    ends = &t[14];
    stride = 2;
  } else {
    count = std::min<std::size_t>(u32_unchecked(&t[12]), (t.size() - 16) / 12);
    ends = &t[16 + 4];
    stride = 12;
  }
  auto end_of = [&](std::size_t i) -> char32_t {
    return stride == 2 ? u16_unchecked(ends + 2 * i) : u32_unchecked(ends + 12 * i);
  };
  // Out-of-order ends make the binary search's answer depend on where it starts.
  for (std::size_t i = 1; i < count; ++i) {
    if (end_of(i) < end_of(i - 1)) return;
  }
  block_first.resize(kBlocks + 1);
  std::size_t seg = 0;
  // seg only moves forward, so all entries cost one pass over the segments. With ends 0x5A, 0x7A
  // and 0xFFFF, entries 0 and 1 are 0 and entry 2 (from 0x80) is 2.
  for (std::size_t k = 0; k <= kBlocks; ++k) {
    const auto first_char = static_cast<char32_t>(k << kBlockShift);
    while (seg < count && end_of(seg) < first_char) ++seg;
    block_first[k] = static_cast<std::uint32_t>(seg);
  }
}

std::pair<std::size_t, std::size_t> Cmap::search_range(char32_t c, std::size_t count,
                                                       Search search) const {
  if (search == Search::Whole || block_first.empty()) return {0, count};
  const std::size_t k = c >> kBlockShift;
  // Past the BMP there are no blocks, so the search runs from the first segment ending at or above
  // 0x10000 to the end.
  if (k >= kBlocks) return {block_first[kBlocks], count};
  // The extra one keeps segment block_first[k + 1] in the half-open range: it ends beyond this
  // block but may start inside it. The cap matters when that entry is already count.
  return {block_first[k], std::min<std::size_t>(block_first[k + 1] + 1, count)};
}

std::optional<GlyphId> Cmap::glyph_for_char(Bytes font, char32_t c, Search search) const {
  if (subtable_start > table_end || table_end > font.size()) return std::nullopt;
  Bytes t = font.subspan(subtable_start, table_end - subtable_start);
  std::uint32_t glyph = 0;
  switch (format) {
    case Format::Format0: {
      // A larger character would index past the 256 glyph bytes into whatever follows them.
      if (c > 0xFF) return std::nullopt;
      auto g = read_u8_at(t, 6 + c);
      if (!g) return std::nullopt;
      glyph = *g;
      break;
    }
    case Format::Format4: {
      if (c > 0xFFFF || t.size() < 8) return std::nullopt;
      std::size_t seg_x2 = u16_unchecked(&t[6]);
      std::size_t segs = seg_x2 / 2;
      if (t.size() < 16 + 4 * seg_x2) return std::nullopt;
      // First segment whose end code is at or above c.
      const std::uint8_t* ends = &t[14];
      auto [from, to] = search_range(c, segs, search);
      std::size_t lo = first_end_at_or_above(
          [&](std::size_t i) -> char32_t { return u16_unchecked(ends + 2 * i); }, from, to, c);
      // A narrowed range always includes a segment ending at or above c if there is one, so
      // reaching segs means none exists.
      if (lo == segs) return std::nullopt;
      std::size_t start_at = 16 + seg_x2 + 2 * lo;
      std::uint16_t start_code = u16_unchecked(&t[start_at]);
      // c falls in the gap before this segment.
      if (start_code > c) return std::nullopt;
      std::uint16_t delta = u16_unchecked(&t[16 + 2 * seg_x2 + 2 * lo]);
      std::size_t range_at = 16 + 3 * seg_x2 + 2 * lo;
      std::uint16_t range_offset = u16_unchecked(&t[range_at]);
      if (range_offset == 0) {
        // The delta is added modulo 65,536, which lets it act as a negative number: 0x41 + 0xFFC4
        // wraps to glyph 5.
        glyph = (c + delta) & 0xFFFF;
      } else {
        // The offset counts from its own entry's position. With two segments, entry 0 sits at byte
        // 28, so an offset of 4 points to byte 32, just after the arrays.
        auto g = read_u16_at(t, range_at + range_offset + 2 * (c - start_code));
        // Zero means unmapped and must be caught before the delta is added, which would turn it
        // into another glyph.
        if (!g || *g == 0) return std::nullopt;
        glyph = (*g + delta) & 0xFFFF;
      }
      break;
    }
    case Format::Format6: {
      if (t.size() < 10) return std::nullopt;
      std::uint16_t first = u16_unchecked(&t[6]);
      std::uint16_t count = u16_unchecked(&t[8]);
      // The first test keeps c - first from wrapping in the second.
      if (c < first || c - first >= count) return std::nullopt;
      auto g = read_u16_at(t, 10 + 2 * std::size_t{c - first});
      if (!g) return std::nullopt;
      glyph = *g;
      break;
    }
    case Format::Format12: {
      if (t.size() < 16) return std::nullopt;
      // The count is capped to the groups that fit, exactly as in index_blocks, so the index and
      // the search agree.
      std::size_t groups = std::min<std::size_t>(u32_unchecked(&t[12]), (t.size() - 16) / 12);
      const std::uint8_t* g0 = &t[16];
      auto [from, to] = search_range(c, groups, search);
      std::size_t lo = first_end_at_or_above(
          [&](std::size_t i) -> char32_t { return u32_unchecked(g0 + 12 * i + 4); }, from, to, c);
      if (lo == groups) return std::nullopt;
      std::uint32_t start_char = u32_unchecked(g0 + 12 * lo);
      if (start_char > c) return std::nullopt;
      // Summed in 64 bits so that a huge start glyph cannot wrap round to a small valid one.
      std::uint64_t g = std::uint64_t{u32_unchecked(g0 + 12 * lo + 8)} + (c - start_char);
      if (g > 0xFFFF) return std::nullopt;
      glyph = static_cast<std::uint32_t>(g);
      break;
    }
  }
  if (glyph == 0 || glyph >= glyph_count) return std::nullopt;
  return static_cast<GlyphId>(glyph);
}

CmapPages CmapPages::of(const Cmap& cmap, Bytes font) {
  CmapPages out;
  // Leaves page_of empty, so covers() is false and callers turn to the Cmap instead.
  if (cmap.subtable_start > cmap.table_end || cmap.table_end > font.size()) return out;
  Bytes t = font.subspan(cmap.subtable_start, cmap.table_end - cmap.subtable_start);
  // A character maps only inside some segment's first and last characters, whichever segment a
  // search lands on, so the pages those reach hold every mapped one.
  std::vector<bool> reached(256, false);
  auto reach = [&](std::uint32_t first, std::uint32_t last) {
    if (first > last || first > 0xFFFF) return;
    // Keeps p below 256 for a group that runs past the BMP: 0xFF00 to 0x1F000 marks page 255
    // alone.
    last = std::min<std::uint32_t>(last, 0xFFFF);
    for (std::uint32_t p = first >> 8; p <= last >> 8; ++p) reached[p] = true;
  };
  switch (cmap.format) {
    case Cmap::Format::Format0:
      reach(0, 0xFF);
      break;
    case Cmap::Format::Format4: {
      if (t.size() < 8) break;
      const std::size_t seg_x2 = u16_unchecked(&t[6]);
      if (t.size() < 16 + 4 * seg_x2) break;
      for (std::size_t i = 0; i < seg_x2 / 2; ++i) {
        reach(u16_unchecked(&t[16 + seg_x2 + 2 * i]), u16_unchecked(&t[14 + 2 * i]));
      }
      break;
    }
    case Cmap::Format::Format6: {
      if (t.size() < 10) break;
      const std::uint32_t first = u16_unchecked(&t[6]), count = u16_unchecked(&t[8]);
      // With a count and first of zero, the last character would wrap to 0xFFFFFFFF and mark every
      // page.
      if (count > 0) reach(first, first + count - 1);
      break;
    }
    case Cmap::Format::Format12: {
      if (t.size() < 16) break;
      const std::size_t groups = std::min<std::size_t>(u32_unchecked(&t[12]), (t.size() - 16) / 12);
      for (std::size_t i = 0; i < groups; ++i) {
        reach(u32_unchecked(&t[16 + 12 * i]), u32_unchecked(&t[16 + 12 * i + 4]));
      }
      break;
    }
  }
  out.page_of.assign(256, 0);
  for (std::uint32_t p = 0; p < 256; ++p) {
    if (!reached[p]) continue;
    const std::size_t base = out.glyphs.size();
    out.glyphs.resize(base + 256, 0);
    for (std::uint32_t k = 0; k < 256; ++k) {
      auto g = cmap.glyph_for_char(font, static_cast<char32_t>((p << 8) | k));
      // Unmapped slots keep their 0, which is unambiguous because glyph_for_char never returns
      // glyph 0.
      if (g) out.glyphs[base + k] = *g;
    }
    // Pages are appended as they are met, so the first gets 1 and the second 2, whatever their
    // page numbers.
    out.page_of[p] = static_cast<std::uint16_t>(base / 256 + 1);
  }
  return out;
}

}  // namespace tovu_text::opentype
