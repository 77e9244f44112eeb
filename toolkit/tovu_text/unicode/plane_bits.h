#pragma once

// A quick "no row" for the generated tables' look-ups: one bit per code point of the Basic
// Multilingual Plane, set from the rows themselves at compile time, so a clear bit is exactly
// the search's own "none". Other planes always search.

#include <cstddef>
#include <cstdint>

namespace tovu_text::unicode {

struct PlaneBits {
  std::uint64_t words[1024];

  constexpr bool may_hold(char32_t c) const {
    return c >= 0x10000 || ((words[c >> 6] >> (c & 63)) & 1) != 0;
  }
};

// The bits of `key(row)` for every row.
template <class Row, std::size_t N, class Key>
consteval PlaneBits plane_bits(const Row (&rows)[N], Key key) {
  PlaneBits bits{};
  for (const Row& r : rows) {
    const char32_t c = key(r);
    if (c < 0x10000) bits.words[c >> 6] |= std::uint64_t{1} << (c & 63);
  }
  return bits;
}

}  // namespace tovu_text::unicode
