#pragma once
// Rasterised glyph masks by key under a byte budget, least recently used out first.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "tovu_gfx/display/mask.h"
#include "tovu_text/font.h"
#include "tovu_text/raster/glyph_key.h"

namespace tovu_text::raster {

struct CacheEntry {
  tovu_gfx::Mask mask;
  float x = 0;  // the mask's top left from the glyph's pixel origin, device pixels
  float y = 0;
  std::uint64_t last_used = 0;
};

class GlyphCache {
 public:
  static constexpr std::size_t kBudget = 16u << 20;

  explicit GlyphCache(std::size_t budget = kBudget) : budget_(budget) {}

  // The entry of the key, rasterising the glyph from `font` on a miss. The reference lives
  // until the next call.
  const CacheEntry& get(const GlyphKey& key, const Font& font);

  std::size_t size() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }
  std::uint64_t tick() const { return tick_; }
  const CacheEntry* find(const GlyphKey& key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
  }

 private:
  void evict(const GlyphKey& keep);

  std::unordered_map<GlyphKey, CacheEntry, GlyphKeyHash> entries_;
  std::uint64_t tick_ = 0;
  std::size_t bytes_ = 0;
  std::size_t budget_;
};

// Rasterises one glyph at a device size of size_key / 64 pixels, moved right by step / 4.
CacheEntry rasterize_glyph(const Font& font, GlyphId glyph, std::uint32_t size_key,
                           std::uint8_t step);

}  // namespace tovu_text::raster
