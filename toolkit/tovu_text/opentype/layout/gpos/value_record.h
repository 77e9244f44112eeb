#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tovu_text/glyph_buffer.h"
#include "tovu_text/opentype/reader.h"

namespace tovu_text::opentype::layout::gpos {

struct ValueRecord {
  std::int16_t x_placement = 0;
  std::int16_t y_placement = 0;
  std::int16_t x_advance = 0;
  std::int16_t y_advance = 0;

  static std::optional<ValueRecord> read(Reader& r, std::uint16_t format);
  // The record at `p`, which the caller has checked holds value_record_size(format) bytes.
  static ValueRecord at(const std::uint8_t* p, std::uint16_t format) {
    auto next = [&p] {
      const auto x = static_cast<std::int16_t>(u16_unchecked(p));
      p += 2;
      return x;
    };
    ValueRecord v;
    if (format & 1) v.x_placement = next();
    if (format & 2) v.y_placement = next();
    if (format & 4) v.x_advance = next();
    if (format & 8) v.y_advance = next();
    return v;
  }
  // Placements into the offsets, the x advance into the advance; the y advance is ignored.
  void apply_to(GlyphPosition& p) const {
    p.x_offset += x_placement;
    p.y_offset += y_placement;
    p.x_advance += x_advance;
  }
};

// Bytes a record of the format takes: 2 per set bit of the low byte, counted a nibble at a
// time (the builtin is a library call on the baseline instruction set).
inline std::size_t value_record_size(std::uint16_t format) {
  static constexpr std::uint8_t kBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
  return 2 * std::size_t{kBits[format & 15]} + 2 * std::size_t{kBits[(format >> 4) & 15]};
}

}  // namespace tovu_text::opentype::layout::gpos
