#pragma once

#include <cstdint>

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

}  // namespace tovu_text::opentype::layout
