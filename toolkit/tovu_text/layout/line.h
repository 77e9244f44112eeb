#pragma once

#include <cstddef>

#include "tovu_text/layout/text_span.h"

namespace tovu_text::layout {

struct IndexRange {
  std::size_t start = 0;
  std::size_t end = 0;

  friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

// One line box of a layout.
struct Line {
  TextRange range;  // hard-break characters included
  IndexRange run_range;
  float x = 0;  // the alignment offset
  float top = 0;
  float baseline = 0;
  float height = 0;  // with half-leading
  float width = 0;   // without trailing white space
  float ascent = 0;  // without half-leading
  float descent = 0;
  bool ends_paragraph = false;
};

}  // namespace tovu_text::layout
