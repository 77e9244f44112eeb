#pragma once

// Unicode 16.0 character properties, one byte each, read from generated two-stage tables
// (property_tables.cpp). Every lookup answers for every value: code points past U+10FFFF read
// as U+10FFFF, an unassigned noncharacter.

#include <cstdint>

namespace tovu_text::unicode {

// The value lists read best packed, in their numbering order.
// clang-format off

enum class GeneralCategory : std::uint8_t {
  Lu, Ll, Lt, Lm, Lo, Mn, Mc, Me, Nd, Nl, No, Pc, Pd, Ps, Pe,
  Pi, Pf, Po, Sm, Sc, Sk, So, Zs, Zl, Zp, Cc, Cf, Cs, Co, Cn,
};
GeneralCategory general_category_of(char32_t c);

enum class EastAsianWidth : std::uint8_t { N, A, H, F, Na, W };
EastAsianWidth east_asian_width_of(char32_t c);

// Grapheme_Cluster_Break merged with Extended_Pictographic (whose break class is Other) and
// with the Consonant and Linker values of Indic_Conjunct_Break (Other and Extend).
enum class GraphemeClusterBreak : std::uint8_t {
  Other, CR, LF, Control, Extend, ZWJ, RegionalIndicator, Prepend, SpacingMark,
  L, V, T, LV, LVT, ExtendedPictographic, Consonant, Linker,
};
GraphemeClusterBreak grapheme_cluster_break_of(char32_t c);
// Whether an Extend or ZWJ character has Indic_Conjunct_Break None (U+200C): it ends an Indic
// conjunct sequence, which its merged class cannot tell.
bool is_outside_conjuncts(char32_t c);

enum class WordBreak : std::uint8_t {
  Other, CR, LF, Newline, Extend, ZWJ, RegionalIndicator, Format, Katakana, HebrewLetter,
  ALetter, SingleQuote, DoubleQuote, MidNumLet, MidLetter, MidNum, Numeric, ExtendNumLet,
  WSegSpace,
};
WordBreak word_break_of(char32_t c);

// In the order of the bidirectional algorithm's table of classes; L and R double as directions.
// Unassigned code points carry the default class of their range (R in the Hebrew block, ...).
enum class BidiClass : std::uint8_t {
  L, R, AL, EN, ES, ET, AN, CS, NSM, BN, B, S, WS, ON, LRE, LRO, RLE, RLO, PDF, LRI, RLI, FSI, PDI,
};
BidiClass bidi_class_of(char32_t c);

// Canonical_Combining_Class; 0 for starters.
std::uint8_t canonical_combining_class_of(char32_t c);

enum class IndicSyllabicCategory : std::uint8_t {
  Other, Avagraha, Bindu, BrahmiJoiningNumber, CantillationMark, Consonant, ConsonantDead,
  ConsonantFinal, ConsonantHeadLetter, ConsonantInitialPostfixed, ConsonantKiller,
  ConsonantMedial, ConsonantPlaceholder, ConsonantPrecedingRepha, ConsonantPrefixed,
  ConsonantSubjoined, ConsonantSucceedingRepha, ConsonantWithStacker, GeminationMark,
  InvisibleStacker, Joiner, ModifyingLetter, NonJoiner, Nukta, Number, NumberJoiner, PureKiller,
  RegisterShifter, ReorderingKiller, SyllableModifier, ToneLetter, ToneMark, Virama, Visarga,
  Vowel, VowelDependent, VowelIndependent,
};
IndicSyllabicCategory indic_syllabic_category_of(char32_t c);

// Joining_Type: non-joining, left, right, dual, join-causing, transparent.
enum class JoiningType : std::uint8_t { U, L, R, D, C, T };
JoiningType joining_type_of(char32_t c);

// clang-format on

}  // namespace tovu_text::unicode
