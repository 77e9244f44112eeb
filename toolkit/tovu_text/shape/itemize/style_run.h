#pragma once

#include <cstddef>
#include <cstdint>

#include "tovu_text/collection/font_family.h"
#include "tovu_text/collection/font_query.h"

namespace tovu_text::shape::itemize {

// A stretch of text set in one style. The family, weight and style are what faces are chosen
// by; style_index points into the layout's list of resolved styles.
struct StyleRun {
  collection::FontFamily family;
  std::uint16_t weight = 400;
  collection::FontStyle style = collection::FontStyle::Normal;
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t style_index = 0;
};

}  // namespace tovu_text::shape::itemize
