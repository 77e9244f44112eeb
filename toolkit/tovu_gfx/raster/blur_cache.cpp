/*
 * Keeps blurred pixel buffers in a hash map keyed by command index and returns one only when its
 * region, radius and valid area still fit the request. Entries move as whole map nodes between the
 * live map, a spare map used for re-keying and a short free list that supplies the next new entry,
 * so their buffers are reused.
 */
#include "tovu_gfx/raster/blur_cache.h"

namespace tovu_gfx::raster {

const std::vector<std::uint32_t>* BlurCache::get(std::size_t index, const PixelRect& region,
                                                 float radius, const PixelRect& needed) const {
  if (entries_.empty()) return nullptr;
  auto it = entries_.find(index);
  if (it == entries_.end() || it->second.region != region || !(it->second.radius == radius) ||
      !it->second.valid.contains(needed)) {
    return nullptr;
  }
  return &it->second.pixels;
}

CachedBlur& BlurCache::entry_for(std::size_t index) {
  auto it = entries_.find(index);
  if (it == entries_.end() && !free_.empty()) {
    // A recycled node still carries its former region, radius and pixels, so adopt has to
    // overwrite every field.
    Map::node_type node = std::move(free_.back());
    free_.pop_back();
    node.key() = index;
    it = entries_.insert(std::move(node)).position;
  }
  return it != entries_.end() ? it->second : entries_[index];
}

const std::vector<std::uint32_t>& BlurCache::adopt(std::size_t index, const PixelRect& region,
                                                   float radius, const PixelRect& valid,
                                                   std::vector<std::uint32_t>& pixels) {
  CachedBlur& entry = entry_for(index);
  entry.region = region;
  entry.radius = radius;
  entry.valid = valid;
  entry.pixels.swap(pixels);
  return entry.pixels;
}

bool BlurCache::rename(std::span<const std::pair<std::size_t, std::size_t>> moves) {
  // Into the spare map, whose buckets outlive the frame, so a warm frame allocates nothing.
  Map& next = spare_;
  next.clear();
  bool all_found = true;
  for (auto [new_index, old_index] : moves) {
    // Extracting moves the node without copying pixels. An old index named twice is found only the
    // first time, and the second pair makes the result false.
    auto node = entries_.extract(old_index);
    if (node.empty()) {
      all_found = false;
      continue;
    }
    node.key() = new_index;
    next.insert(std::move(node));
  }
  std::swap(entries_, next);
  // The entries no move named.
  while (!next.empty()) {
    Map::node_type node = next.extract(next.begin());
    if (free_.size() < kFreeNodes) free_.push_back(std::move(node));
  }
  return all_found;
}

}  // namespace tovu_gfx::raster
