#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovu_text/glyph_id.h"

namespace tovu_text::opentype::layout {

// A cheap, lossy set of glyphs: three 64-bit masks over different bits of the glyph id. A
// glyph not in the digest is certainly not in the set it summarises.
struct GlyphDigest {
  std::uint64_t a = 0, b = 0, c = 0;

  static constexpr GlyphDigest full() { return {~0ull, ~0ull, ~0ull}; }

  void add(GlyphId g) {
    a |= 1ull << ((g >> 4) & 63);
    b |= 1ull << (g & 63);
    c |= 1ull << ((g >> 9) & 63);
  }
  // Adds every glyph of [start, end].
  void add_range(GlyphId start, GlyphId end) {
    a |= range_bits(start, end, 4);
    b |= range_bits(start, end, 0);
    c |= range_bits(start, end, 9);
  }
  void add(const GlyphDigest& o) {
    a |= o.a;
    b |= o.b;
    c |= o.c;
  }
  bool contains(GlyphId g) const {
    return (a >> ((g >> 4) & 63) & 1) && (b >> (g & 63) & 1) && (c >> ((g >> 9) & 63) & 1);
  }
  bool intersects(const GlyphDigest& o) const { return (a & o.a) && (b & o.b) && (c & o.c); }

  friend bool operator==(const GlyphDigest&, const GlyphDigest&) = default;

 private:
  static std::uint64_t range_bits(GlyphId start, GlyphId end, unsigned shift) {
    if (end < start) return 0;
    unsigned lo = start >> shift, hi = end >> shift;
    if (hi - lo >= 63) return ~0ull;
    std::uint64_t bits = 0;
    for (unsigned k = lo; k <= hi; ++k) bits |= 1ull << (k & 63);
    return bits;
  }
};

// Exactly the glyphs added since the last clear: one bit per glyph id. Its words are the
// caller's, kept from call to call so that filling it allocates nothing once grown.
class GlyphBits {
 public:
  static constexpr std::size_t kWords = 65536 / 64;

  void clear() {
    if (words_.size() != kWords) words_.assign(kWords, 0);
    std::fill(words_.begin(), words_.begin() + static_cast<std::ptrdiff_t>(used_), 0);
    used_ = 0;
  }
  void add(GlyphId g) {
    const std::size_t w = g >> 6;
    words_[w] |= 1ull << (g & 63);
    used_ = std::max(used_, w + 1);
  }
  // Word w: glyphs 64 w to 64 w + 63, glyph 64 w + i at bit i.
  std::uint64_t word(std::size_t w) const { return w < used_ ? words_[w] : 0; }
  bool contains(GlyphId g) const { return word(g >> 6) >> (g & 63) & 1; }

 private:
  std::vector<std::uint64_t> words_;
  std::size_t used_ = 0;  // every word at or past it is 0
};

}  // namespace tovu_text::opentype::layout
