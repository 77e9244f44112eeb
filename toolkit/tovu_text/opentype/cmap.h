#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>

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

  static std::expected<Cmap, FontError> parse(Bytes font, std::size_t start, std::size_t end,
                                              std::uint16_t glyph_count);

  // The glyph of a character; none when unmapped, glyph 0 or not below the glyph count.
  std::optional<GlyphId> glyph_for_char(Bytes font, char32_t c) const;
};

}  // namespace tovu_text::opentype
