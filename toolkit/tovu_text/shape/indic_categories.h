#pragma once

// What the Indic shaper knows of a character: its category in the syllable grammar, and the
// position classes that reordering sorts by.

#include <cstdint>

namespace tovu_text::shape {

enum class IndicCategory : std::uint8_t {
  Other = 0,
  Consonant = 1,
  Vowel = 2,
  Nukta = 3,
  Halant = 4,
  NonJoiner = 5,
  Joiner = 6,
  Matra = 7,
  SyllableModifier = 8,
  VedicSign = 9,
  Placeholder = 10,
  DottedCircle = 11,
  RegisterShifter = 12,
  Repha = 13,
  Ra = 14,
  ConsonantMedial = 15,
  Symbol = 16,
  ConsonantWithStacker = 17,
};

IndicCategory indic_category_of(char32_t c);
bool is_consonant_like(IndicCategory c);
bool is_joiner(IndicCategory c);

// In sort order.
enum class IndicPosition : std::uint8_t {
  Start = 0,
  RaToBecomeReph = 1,
  PreMatra = 2,
  PreConsonant = 3,
  BaseConsonant = 4,
  AfterMain = 5,
  AboveConsonant = 6,
  BeforeSub = 7,
  BelowConsonant = 8,
  AfterSub = 9,
  BeforePost = 10,
  PostConsonant = 11,
  AfterPost = 12,
  SmvdMark = 13,
  End = 14,
};

// Where a character starts out before the syllable is examined.
IndicPosition initial_indic_position(char32_t c, IndicCategory category);

}  // namespace tovu_text::shape
