/*
 * Carries the head table's values from parse, which gives a filled Head or a FontError; a
 * default-built one has 1000 units per em and an empty box.
 */
#pragma once

#include <cstdint>
#include <expected>

#include "tovu_text/font_error.h"
#include "tovu_text/opentype/reader.h"

namespace tovu_text::opentype {

struct Head {
  std::uint16_t units_per_em = 1000;
  std::int16_t x_min = 0;
  std::int16_t y_min = 0;
  std::int16_t x_max = 0;
  std::int16_t y_max = 0;
  bool bold = false;
  bool italic = false;
  std::uint8_t index_to_loc_format = 0;  // 0 short offsets, 1 long

  static std::expected<Head, FontError> parse(Bytes table);
};

}  // namespace tovu_text::opentype
