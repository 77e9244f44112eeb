/*
 * Turns a glyph id into the byte range of its outline by reading two neighbouring loca entries, in
 * 16-bit or 32-bit form. Bounds outside the font, a table too short for the entry or decreasing
 * offsets give nullopt.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "tovu_text/glyph_id.h"
#include "tovu_text/opentype/reader.h"

namespace tovu_text::opentype {

struct Loca {
  std::size_t start = 0;  // absolute
  std::size_t end = 0;    // absolute
  std::uint16_t glyph_count = 0;
  bool long_offsets = false;

  // The glyph's byte range relative to the start of glyf; equal offsets mean no outline.
  std::optional<std::pair<std::size_t, std::size_t>> glyph_range(Bytes font, GlyphId glyph) const {
    if (glyph >= glyph_count || start > end || end > font.size()) return std::nullopt;
    Bytes t = font.subspan(start, end - start);
    std::size_t a = 0;
    std::size_t b = 0;
    if (long_offsets) {
      auto x = read_u32_at(t, 4 * std::size_t{glyph});
      // A glyph ends where the next begins, so the last glyph needs an extra entry at index
      // glyph_count.
      auto y = read_u32_at(t, 4 * std::size_t{glyph} + 4);
      if (!x || !y) return std::nullopt;
      a = *x;
      b = *y;
    } else {
      auto x = read_u16_at(t, 2 * std::size_t{glyph});
      auto y = read_u16_at(t, 2 * std::size_t{glyph} + 2);
      if (!x || !y) return std::nullopt;
      // Short entries store half the offset: 150 means byte 300.
      a = std::size_t{*x} * 2;
      b = std::size_t{*y} * 2;
    }
    if (a > b) return std::nullopt;
    return std::pair{a, b};
  }
};

}  // namespace tovu_text::opentype
