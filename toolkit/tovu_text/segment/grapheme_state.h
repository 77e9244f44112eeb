#pragma once

// The extended grapheme cluster rules of UAX #29 as a state machine over the merged grapheme
// classes, one character at a time.

#include <cstdint>

#include "tovu_text/unicode/properties.h"

namespace tovu_text::segment {

struct GraphemeState {
  static constexpr std::uint8_t kStart = 255;

  std::uint64_t ri_count = 0;      // regional indicators since the last boundary
  std::uint8_t previous = kStart;  // class of the previous character
  std::uint8_t emoji = 0;          // 1 after ExtPict Extend*, 2 after ExtPict Extend* ZWJ
  std::uint8_t conjunct = 0;       // 1 after Consonant [Extend ZWJ]*, 2 once a Linker followed

  // Whether a boundary falls before a character of class c; the state moves past it.
  bool step(unicode::GraphemeClusterBreak c);
};

}  // namespace tovu_text::segment
