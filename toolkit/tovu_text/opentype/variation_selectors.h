#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "tovu_text/glyph_id.h"
#include "tovu_text/opentype/reader.h"

namespace tovu_text::opentype {

// The cmap format 14 subtable: glyphs of Unicode variation sequences.
struct VariationSelectors {
  std::size_t start = 0;  // absolute start of the format 14 subtable
  std::size_t end = 0;    // absolute end of the cmap table

  struct DefaultGlyph {};  // use the ordinary cmap glyph of the character
  struct NoMapping {};
  using Mapping = std::variant<DefaultGlyph, GlyphId, NoMapping>;

  Mapping mapping(Bytes font, char32_t c, char32_t selector) const;
};

}  // namespace tovu_text::opentype
