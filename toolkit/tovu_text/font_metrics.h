#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace tovu_text {

namespace opentype {
struct Hhea;
struct Os2;
}  // namespace opentype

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

  // `post` is the pair (underline position, underline thickness) when the face has that table.
  static FontMetrics from_tables(std::uint16_t units_per_em, const opentype::Hhea& hhea,
                                 const std::optional<opentype::Os2>& os2,
                                 std::optional<std::pair<std::int16_t, std::int16_t>> post);

  friend bool operator==(const FontMetrics&, const FontMetrics&) = default;
};

}  // namespace tovu_text
