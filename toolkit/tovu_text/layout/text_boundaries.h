#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tovu_text::layout {

// Caret stops of a whole text.
struct TextBoundaries {
  std::vector<std::size_t> graphemes;  // 0 and the length included
  std::vector<std::size_t> words;      // word boundaries not followed by white space

  static TextBoundaries create(std::string_view text);
};

}  // namespace tovu_text::layout
