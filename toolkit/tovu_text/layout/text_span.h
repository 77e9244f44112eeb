#pragma once

#include <cstddef>

#include "tovu_text/layout/text_style.h"

namespace tovu_text::layout {

struct TextRange {
  std::size_t start = 0;  // byte offsets; end exclusive
  std::size_t end = 0;

  friend bool operator==(const TextRange&, const TextRange&) = default;
};

// A style for part of a text.
struct TextSpan {
  TextStyle style;
  TextRange range;

  friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

}  // namespace tovu_text::layout
