/*
 * Serves glyph masks from a hash table, rasterising on a miss, with a small array of pointers to
 * recent entries in front of it. Each get advances a tick and stamps it on the entry, and these
 * stamps decide what evict drops once the mask bytes exceed the budget.
 */
#include "tovu_text/raster/glyph_cache.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "tovu_gfx/raster/path_mask.h"
#include "tovu_text/stop.h"

namespace tovu_text::raster {
namespace {

std::size_t mask_bytes(const tovu_gfx::Mask& m) {
  return std::size_t{m.width()} * m.height();
}

}  // namespace

CacheEntry rasterize_glyph(const Font& font, GlyphId glyph, std::uint32_t size_key,
                           std::uint8_t step, opentype::OutlineScratch& scratch) {
  const std::optional<tovu_gfx::Path> outline = font.outline(glyph, scratch);
  // A glyph with no outline yields a 0 by 0 mask, which get caches like any other at a cost of no
  // mask bytes.
  if (!outline) return {tovu_gfx::Mask::make(0, 0, {}), 0, 0, 0};
  const float upem = static_cast<float>(font.units_per_em());
  // Pixels per font unit: a size_key of 768 is 12 pixels, so 1000 units per em give 0.012.
  const float s = upem > 0 ? static_cast<float>(size_key) / 64.0f / upem : 0.0f;
  // The y scale is negative because font outlines have y up and mask rows run down; step 3 shifts
  // the outline 0.75 pixel right.
  const tovu_gfx::PathMask m = tovu_gfx::raster::mask_from_path(
      *outline, tovu_gfx::Transform{s, 0, 0, -s, static_cast<float>(step) / 4.0f, 0});
  return {m.mask, m.origin.x, m.origin.y, 0};
}

const CacheEntry& GlyphCache::get(const GlyphKey& key, const Font& font) {
  ++tick_;
  Recent::Slot* slot = nullptr;
  if (remember_recent_) {
    slot = &recent_.slot_of(key);
    // Different keys can share a slot, so the whole key must match.
    if (slot->entry && slot->key == key) {
      slot->entry->last_used = tick_;
      return *slot->entry;
    }
  }
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    CacheEntry entry = rasterize_glyph(font, key.glyph, key.size_key, key.step, outlines_);
    entry.last_used = tick_;
    bytes_ += mask_bytes(entry.mask);
    entries_.emplace(key, std::move(entry));
    // Runs once, after the insertion, so the total may still exceed the budget, for example when
    // the new mask alone is larger than it.
    if (bytes_ > budget_) evict(key);
    it = entries_.find(key);
    if (it == entries_.end()) {
      stop_program("the entry was just looked up or inserted, and eviction keeps it");
    }
  }
  it->second.last_used = tick_;
  // Pointers to unordered_map elements survive rehashing, so the slot holds until the entry is
  // erased. Filling it after evict matters, as evict clears the slots.
  if (slot) *slot = {key, &it->second};
  return it->second;
}

void GlyphCache::evict(const GlyphKey& keep) {
  struct Aged {
    std::uint64_t last_used;
    GlyphKey key;
  };
  std::vector<Aged> aged;
  aged.reserve(entries_.size());
  for (const auto& [key, entry] : entries_) {
    if (!(key == keep)) aged.push_back({entry.last_used, key});
  }
  std::stable_sort(aged.begin(), aged.end(),
                   [](const Aged& a, const Aged& b) { return a.last_used < b.last_used; });
  // A quarter of all entries, the new one counted, at least one.
  const std::size_t n = std::min(aged.size(), std::max<std::size_t>(entries_.size() / 4, 1));
  for (std::size_t i = 0; i < n; ++i) {
    const auto it = entries_.find(aged[i].key);
    bytes_ -= mask_bytes(it->second.mask);
    entries_.erase(it);
  }
  recent_.clear();
  ++evictions_;
}

}  // namespace tovu_text::raster
