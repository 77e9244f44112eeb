/*
 * Holds the font's glyph count, which is at least 1 after a successful parse.
 */
#pragma once

#include <cstdint>
#include <expected>

#include "tovu_text/font_error.h"
#include "tovu_text/opentype/reader.h"

namespace tovu_text::opentype {

struct Maxp {
  std::uint16_t glyph_count = 0;

  static std::expected<Maxp, FontError> parse(Bytes table);
};

}  // namespace tovu_text::opentype
