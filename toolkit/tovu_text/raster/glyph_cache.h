#pragma once
// Rasterised glyph masks by key under a byte budget, least recently used out first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "tovu_gfx/display/mask.h"
#include "tovu_text/font.h"
#include "tovu_text/opentype/glyf.h"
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

  // `remember_recent` off answers every look-up from the table alone: the plain route tests
  // compare with.
  explicit GlyphCache(std::size_t budget = kBudget, bool remember_recent = true)
      : budget_(budget), remember_recent_(remember_recent) {}

  // The entry of the key, rasterising the glyph from `font` on a miss. The reference lives
  // until the next call.
  const CacheEntry& get(const GlyphKey& key, const Font& font);

  // Marks an entry the caller kept from get() as used now, as a hit of get() would. Valid
  // while evictions() is what it was when the entry was got.
  void touch(const CacheEntry& entry) {
    // The entry lives in the table, which is not const.
    const_cast<CacheEntry&>(entry).last_used = ++tick_;
  }
  // touch() of `count` entries one after another, for a caller marking them with mark_used:
  // the first takes the tick returned, each next one the tick after.
  std::uint64_t take_ticks(std::size_t count) {
    const std::uint64_t first = tick_ + 1;
    tick_ += count;
    return first;
  }
  static void mark_used(const CacheEntry& entry, std::uint64_t tick) {
    const_cast<CacheEntry&>(entry).last_used = tick;
  }
  // Evictions so far: entries stay where get() left them while this holds still.
  std::uint64_t evictions() const { return evictions_; }

  std::size_t size() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }
  std::uint64_t tick() const { return tick_; }
  const CacheEntry* find(const GlyphKey& key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
  }

 private:
  void evict(const GlyphKey& keep);

  // The entries of recent look-ups by a short hash of their keys, in front of the table: a frame
  // asks for the same few hundred glyphs thousands of times, and the table's hash and bucket
  // walk cost more than the rest of placing a glyph. Emptied whenever entries leave; a copy
  // starts empty, as its pointers would lead into the original.
  struct Recent {
    struct Slot {
      GlyphKey key;
      CacheEntry* entry = nullptr;
    };
    static constexpr std::size_t kSlots = 1024;
    std::array<Slot, kSlots> slots{};

    Recent() = default;
    Recent(const Recent&) {}
    Recent& operator=(const Recent&) {
      clear();
      return *this;
    }
    void clear() { slots.fill(Slot{}); }
    Slot& slot_of(const GlyphKey& k) {
      const std::uint64_t h = (k.font_id * 0x9E3779B97F4A7C15ull) ^
                              (std::uint64_t{k.size_key} * 0xC2B2AE3D27D4EB4Full) ^
                              (std::uint64_t{k.glyph} << 2 | k.step);
      return slots[(h * 0xFF51AFD7ED558CCDull) >> 54];
    }
  };

  std::unordered_map<GlyphKey, CacheEntry, GlyphKeyHash> entries_;
  std::uint64_t tick_ = 0;
  std::uint64_t evictions_ = 0;
  std::size_t bytes_ = 0;
  std::size_t budget_;
  Recent recent_;
  bool remember_recent_ = true;
  opentype::OutlineScratch outlines_;  // what a missing glyph is outlined in
};

// Rasterises one glyph at a device size of size_key / 64 pixels, moved right by step / 4.
CacheEntry rasterize_glyph(const Font& font, GlyphId glyph, std::uint32_t size_key,
                           std::uint8_t step, opentype::OutlineScratch& scratch);

}  // namespace tovu_text::raster
