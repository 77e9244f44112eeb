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
  // 1 after Consonant [Extend ZWJ]*, 2 once a Linker followed; Extend and ZWJ characters with
  // Indic_Conjunct_Break None (U+200C) end the sequence.
  std::uint8_t conjunct = 0;

  // Whether a boundary falls before the character; the state moves past it.
  bool step(char32_t c);
  // The same by class; `outside_conjuncts` marks an Extend or ZWJ character that ends a
  // conjunct sequence (unicode::is_outside_conjuncts).
  bool step(unicode::GraphemeClusterBreak c, bool outside_conjuncts = false);
};

}  // namespace tovu_text::segment
