#pragma once

// Default word boundaries of UAX #29 (rules WB1 to WB999, no tailoring, no dictionary) of
// UTF-8 text. Offsets are byte offsets; an ill-formed sequence is one U+FFFD.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tovu_text/segment/word_state.h"

namespace tovu_text::segment {

class WordScanner {
 public:
  explicit WordScanner(std::string_view text) : text_(text) {}

  // The next boundary after offset 0; the text length once at the end; then none.
  std::optional<std::size_t> next();

 private:
  bool breaks_before(std::uint8_t c, bool extended_pictographic) const;

  std::uint64_t ri_count_ = 0;
  std::uint8_t last_ = kNoWordClass;
  std::uint8_t significant_ = kNoWordClass;
  std::uint8_t before_significant_ = kNoWordClass;
  std::string_view text_;
  std::size_t position_ = 0;
  bool finished_ = false;
};

// 0, every boundary inside the text, and the length when the text is not empty.
std::vector<std::size_t> word_boundaries(std::string_view text);
// The same into a caller's list, which is cleared first and keeps its capacity.
void word_boundaries(std::string_view text, std::vector<std::size_t>& out);

}  // namespace tovu_text::segment
