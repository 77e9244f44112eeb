#pragma once

#include <cstdint>
#include <optional>

namespace tovu_text {

namespace opentype {
struct Hhea;
struct Os2;
}  // namespace opentype

// The underline's place and thickness from a face's post table, in font units.
struct UnderlineMetrics {
  std::int16_t position = 0;
  std::int16_t thickness = 0;

  friend bool operator==(const UnderlineMetrics&, const UnderlineMetrics&) = default;
};

// A face's vertical metrics in font units; descent is positive below the baseline.
struct FontMetrics {
  std::uint16_t units_per_em = 1000;
  std::int16_t ascent = 0;
  std::int16_t descent = 0;
  std::int16_t line_gap = 0;
  std::int16_t underline_position = 0;
  std::int16_t underline_thickness = 0;
  std::int16_t strikeout_position = 0;
  std::int16_t strikeout_size = 0;
  std::optional<std::int16_t> x_height;
  std::optional<std::int16_t> cap_height;

  // `post` is there when the face has that table.
  static FontMetrics from_tables(std::uint16_t units_per_em, const opentype::Hhea& hhea,
                                 const std::optional<opentype::Os2>& os2,
                                 std::optional<UnderlineMetrics> post);

  friend bool operator==(const FontMetrics&, const FontMetrics&) = default;
};

}  // namespace tovu_text
