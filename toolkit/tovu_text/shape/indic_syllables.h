#pragma once

// The Indic syllable grammar: a run's categories split into syllables.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tovu_text/shape/indic_categories.h"

namespace tovu_text::shape {

// In the grammar's tie-break order.
enum class SyllableKind : std::uint8_t {
  Consonant = 0,
  Vowel = 1,
  Standalone = 2,
  Symbol = 3,
  Broken = 4,
  NonIndic = 5,
};

struct IndicSyllable {
  std::size_t start = 0;
  std::size_t end = 0;
  SyllableKind kind = SyllableKind::NonIndic;
  friend bool operator==(const IndicSyllable&, const IndicSyllable&) = default;
};

// Covers the run without gaps.
std::vector<IndicSyllable> find_indic_syllables(std::span<const IndicCategory> categories);
// The same into the caller's list, which is emptied first.
void find_indic_syllables(std::span<const IndicCategory> categories,
                          std::vector<IndicSyllable>& out);

}  // namespace tovu_text::shape
