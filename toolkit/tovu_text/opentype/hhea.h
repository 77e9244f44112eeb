/*
 * Carries the hhea values from parse, with the line metrics signed and the widest advance and
 * metric count unsigned, or a FontError for a short table.
 */
#pragma once

#include <cstdint>
#include <expected>

#include "tovu_text/font_error.h"
#include "tovu_text/opentype/reader.h"

namespace tovu_text::opentype {

struct Hhea {
  std::int16_t ascender = 0;
  std::int16_t descender = 0;
  std::int16_t line_gap = 0;
  std::uint16_t advance_width_max = 0;
  std::uint16_t number_of_h_metrics = 0;

  static std::expected<Hhea, FontError> parse(Bytes table);
};

}  // namespace tovu_text::opentype
