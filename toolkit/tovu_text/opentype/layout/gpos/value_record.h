#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tovu_text/opentype/reader.h"
#include "tovu_text/shape/glyph_buffer.h"

namespace tovu_text::opentype::layout::gpos {

struct ValueRecord {
  std::int16_t x_placement = 0;
  std::int16_t y_placement = 0;
  std::int16_t x_advance = 0;
  std::int16_t y_advance = 0;

  static std::optional<ValueRecord> read(Reader& r, std::uint16_t format);
  // Placements into the offsets, the x advance into the advance; the y advance is ignored.
  void apply_to(shape::GlyphPosition& p) const {
    p.x_offset += x_placement;
    p.y_offset += y_placement;
    p.x_advance += x_advance;
  }
};

// Bytes a record of the format takes: 2 per set bit of the low byte.
inline std::size_t value_record_size(std::uint16_t format) {
  return 2 * static_cast<std::size_t>(__builtin_popcount(format & 0xFF));
}

}  // namespace tovu_text::opentype::layout::gpos
