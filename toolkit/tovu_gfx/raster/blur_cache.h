#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tovu_gfx/geometry/pixel_rect.h"

namespace tovu_gfx::raster {

// One backdrop blur kept between frames.
struct CachedBlur {
  std::vector<std::uint32_t> pixels;
  PixelRect region;
  float radius = 0;
  PixelRect valid;  // the part of the region the pixels hold; the rest is unspecified
};

// Backdrop blur results keyed by the blur command's index in the display list.
class BlurCache {
 public:
  // The pixels cached for `index` when they were read from the same region with the same
  // radius (NaN never matches).
  const std::vector<std::uint32_t>* get(std::size_t index, const PixelRect& region,
                                        float radius) const {
    return get(index, region, radius, region);
  }
  // The same when the pixels held cover `needed`.
  const std::vector<std::uint32_t>* get(std::size_t index, const PixelRect& region, float radius,
                                        const PixelRect& needed) const;
  // Caches `pixels` for `index`, taking them whole and handing back the buffer it held in their
  // place (its contents unspecified), so a fresh blur is kept without a copy.
  const std::vector<std::uint32_t>& adopt(std::size_t index, const PixelRect& region, float radius,
                                          std::vector<std::uint32_t>& pixels) {
    return adopt(index, region, radius, region, pixels);
  }
  // The same for pixels that hold only the part `valid` of the region.
  const std::vector<std::uint32_t>& adopt(std::size_t index, const PixelRect& region, float radius,
                                          const PixelRect& valid,
                                          std::vector<std::uint32_t>& pixels);
  // Re-keys the entries by (new index, old index) pairs and drops every entry no pair names.
  // False when some pair's old index had no entry.
  bool rename(std::span<const std::pair<std::size_t, std::size_t>> moves);

  std::size_t size() const { return entries_.size(); }

 private:
  using Map = std::unordered_map<std::size_t, CachedBlur>;
  // Dropped entries keep their node and pixels for the next entry: a full repaint drops every
  // blur and caches it again, and should not allocate for it.
  static constexpr std::size_t kFreeNodes = 8;

  CachedBlur& entry_for(std::size_t index);

  Map entries_;
  Map spare_;
  std::vector<Map::node_type> free_;
};

}  // namespace tovu_gfx::raster
