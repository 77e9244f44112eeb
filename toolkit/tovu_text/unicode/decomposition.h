#pragma once

// Canonical decompositions and primary compositions of Unicode 16.0 (generated, sorted,
// binary-searched behind a bitmap that rejects most characters at once). Hangul syllables are
// computed by the normaliser, not tabulated.

#include <optional>

namespace tovu_text::unicode {

// One level of a character's canonical decomposition mapping; no second part for a singleton.
struct Decomposition {
  char32_t first = 0;
  std::optional<char32_t> second;

  static std::optional<Decomposition> of(char32_t c);
};

// The primary composite of a pair, leaving out composition exclusions and singletons.
std::optional<char32_t> canonical_composition(char32_t first, char32_t second);
// Whether the character is the second of some pair canonical_composition composes.
bool is_composition_second(char32_t c);

// The same answers from the binary search alone, with no bitmap in front; tests hold the
// answers above to these for every code point.
namespace plain {
std::optional<Decomposition> decomposition_of(char32_t c);
bool is_composition_second(char32_t c);
}  // namespace plain

namespace detail {
// False for every character without a canonical decomposition, and for most others too.
bool may_decompose(char32_t c);
}  // namespace detail

// Inline: asked of every character that is normalised, and nearly always none, which the
// bitmap answers alone.
inline std::optional<Decomposition> Decomposition::of(char32_t c) {
  if (!detail::may_decompose(c)) return std::nullopt;
  return plain::decomposition_of(c);
}

}  // namespace tovu_text::unicode
