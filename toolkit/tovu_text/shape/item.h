#pragma once

#include <cstddef>
#include <cstdint>

#include "tovu_text/font.h"
#include "tovu_text/unicode/script.h"

namespace tovu_text::shape {

// One call of the item shaper: a stretch of one style, font, bidi level and script.
struct Item {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t style_index = 0;
  Font font;
  std::uint8_t level = 0;
  unicode::Script script = unicode::Script::Common;
};

}  // namespace tovu_text::shape
