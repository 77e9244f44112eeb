#pragma once

// Paired brackets (BidiBrackets.txt of Unicode 16.0), searched in a sorted generated table.

#include <optional>

namespace tovu_text::unicode {

struct BidiBracket {
  char32_t pair = 0;     // the paired bracket
  bool closing = false;  // false for an opening bracket

  static std::optional<BidiBracket> of(char32_t c);
};

}  // namespace tovu_text::unicode
