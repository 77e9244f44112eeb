#pragma once

// Rules BD9, P2, P3 and X1 to X8 of the bidirectional algorithm over one paragraph's classes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovu_text/unicode/properties.h"

namespace tovu_text::bidi {

using unicode::BidiClass;

inline constexpr std::size_t kUnmatched = static_cast<std::size_t>(-1);
inline constexpr std::uint8_t kMaxDepth = 125;

// Every code point below U+0800 (all one- and two-byte UTF-8: Latin, Hebrew, Arabic) looked up
// once, so the common scripts skip the two-level table call.
inline constexpr char32_t kDirectClassLimit = 0x800;
extern const std::array<BidiClass, kDirectClassLimit> kDirectClasses;

inline BidiClass class_of(char32_t c) {
  return c < kDirectClassLimit ? kDirectClasses[c] : unicode::bidi_class_of(c);
}

// For every isolate initiator and PDI, the index of its partner (BD9); kUnmatched otherwise.
// `open` is working space.
void match_isolates(const std::vector<BidiClass>& classes, std::vector<std::size_t>& matches,
                    std::vector<std::size_t>& open);

// P2: the first L, R or AL in [from, to), skipping matched isolates; an unmatched initiator
// ends the scan. 1 for R or AL, 0 otherwise.
std::uint8_t first_strong_level(const std::vector<BidiClass>& classes,
                                const std::vector<std::size_t>& matches, std::size_t from,
                                std::size_t to);

// The directional override status of rules X1-X8.
enum class DirectionalOverride : std::uint8_t { Neutral, LeftToRight, RightToLeft };

struct DirectionalStatus {
  bool isolate = false;
  DirectionalOverride override = DirectionalOverride::Neutral;
  std::uint8_t level = 0;
};

struct ExplicitLevels {
  std::vector<std::uint8_t> levels;
  std::vector<BidiClass> classes;  // overridden to L or R where an override is active
};

// Fills `out`, reusing its storage.
void explicit_levels(const std::vector<BidiClass>& classes, const std::vector<std::size_t>& matches,
                     std::uint8_t paragraph_level, ExplicitLevels& out);

// Classes that rule X9 removes.
inline bool removed_by_x9(BidiClass c) {
  return c == BidiClass::BN || c == BidiClass::LRE || c == BidiClass::RLE || c == BidiClass::LRO ||
         c == BidiClass::RLO || c == BidiClass::PDF;
}

inline bool is_isolate_initiator(BidiClass c) {
  return c == BidiClass::LRI || c == BidiClass::RLI || c == BidiClass::FSI;
}

}  // namespace tovu_text::bidi
