#pragma once

#include <cstddef>
#include <cstdint>

#include "tovu_text/glyph_id.h"

namespace tovu_text::raster {

// One rasterised glyph: face, device size in 1/64 pixel, glyph and quarter-pixel x step.
// Rows are whole device pixels, so there is no vertical step.
struct GlyphKey {
  std::uint64_t font_id = 0;
  std::uint32_t size_key = 0;
  GlyphId glyph = 0;
  std::uint8_t step = 0;  // 0 to 3

  friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const {
    // The murmur finaliser over the packed fields: cheap and well spread.
    std::uint64_t h = k.font_id * 0x9E3779B97F4A7C15ull;
    h ^= (std::uint64_t{k.size_key} << 24) ^ (std::uint64_t{k.glyph} << 2) ^ k.step;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
  }
};

}  // namespace tovu_text::raster
