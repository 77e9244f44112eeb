#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "tovu_text/font_error.h"
#include "tovu_text/glyph_id.h"
#include "tovu_text/opentype/reader.h"
#include "tovu_text/opentype/variation_selectors.h"

namespace tovu_text::opentype {

// The one Unicode character-map subtable a face is read through, kept as offsets into the
// font's bytes.
struct Cmap {
  enum class Format : std::uint8_t { Format0, Format4, Format6, Format12 };

  // One usable encoding record met while parsing.
  struct Candidate {
    std::size_t offset = 0;          // subtable offset within the cmap table
    std::uint8_t format_class = 0;   // 0 formats 0 and 6, 1 format 4, 2 format 12
    std::uint8_t platform_rank = 0;  // 1 Unicode platform, 2 Windows BMP, 3 Windows full
    Format format = Format::Format0;
  };

  std::size_t subtable_start = 0;  // absolute
  std::size_t table_end = 0;       // absolute end of the cmap table
  Format format = Format::Format0;
  std::uint16_t glyph_count = 0;
  std::optional<VariationSelectors> variation_selectors;
  // For formats 4 and 12 whose segment ends ascend: entry k is the first segment ending at or
  // above code point 64·k, for k up to 1024 (the BMP's end). A character of block k lies in
  // no segment before entry k nor after entry k + 1, so the search reads only those. Empty
  // otherwise, and then every search reads the whole array.
  std::vector<std::uint32_t> block_first;

  // Which way a format 4 or 12 search finds its segment; both give the same glyph.
  enum class Search : std::uint8_t { Blocks, Whole };

  static std::expected<Cmap, FontError> parse(Bytes font, std::size_t start, std::size_t end,
                                              std::uint16_t glyph_count);

  // The glyph of a character; none when unmapped, glyph 0 or not below the glyph count.
  std::optional<GlyphId> glyph_for_char(Bytes font, char32_t c,
                                        Search search = Search::Blocks) const;

 private:
  void index_blocks(Bytes font);
  // The segments a search for c reads: [first, last).
  std::pair<std::size_t, std::size_t> search_range(char32_t c, std::size_t count,
                                                   Search search) const;
};

// The Basic Multilingual Plane of a face's character map read into pages of 256 glyphs, only
// the pages some segment reaches: answers as Cmap::glyph_for_char does for every character up
// to U+FFFF, and leaves the rest to it.
struct CmapPages {
  std::vector<std::uint16_t> page_of;  // 256 entries: 0 when nothing maps there, else index + 1
  std::vector<std::uint16_t> glyphs;   // 256 per page; 0 where unmapped

  static CmapPages of(const Cmap& cmap, Bytes font);
  bool covers(char32_t c) const { return c <= 0xFFFF && !page_of.empty(); }
  // For a character it covers.
  std::optional<GlyphId> glyph_for_char(char32_t c) const {
    const std::uint16_t page = page_of[c >> 8];
    if (page == 0) return std::nullopt;
    const std::uint16_t g = glyphs[std::size_t{page - 1u} * 256 + (c & 0xFF)];
    if (g == 0) return std::nullopt;
    return g;
  }
};

}  // namespace tovu_text::opentype
