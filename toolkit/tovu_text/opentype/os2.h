#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "tovu_text/font_error.h"
#include "tovu_text/opentype/reader.h"

namespace tovu_text::opentype {

struct Os2 {
  std::uint16_t weight_class = 0;
  std::uint16_t width_class = 0;
  std::int16_t typo_ascender = 0;
  std::int16_t typo_descender = 0;
  std::int16_t typo_line_gap = 0;
  std::int16_t strikeout_size = 0;
  std::int16_t strikeout_position = 0;
  std::optional<std::int16_t> x_height;    // version 2 and later, kept only when positive
  std::optional<std::int16_t> cap_height;  // likewise
  bool italic = false;                     // fsSelection bit 0
  bool oblique = false;                    // fsSelection bit 9
  bool use_typo_metrics = false;           // fsSelection bit 7

  static std::expected<Os2, FontError> parse(Bytes table);
};

}  // namespace tovu_text::opentype
