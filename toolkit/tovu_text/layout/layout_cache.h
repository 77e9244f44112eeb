#pragma once
// Finished layouts by request: a repeated request costs one hash and one full comparison.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "tovu_text/layout/layout_key.h"
#include "tovu_text/layout/text_layout.h"

namespace tovu_text::layout {

struct CacheEntry {
  LayoutKey key;
  TextLayout layout;
  std::uint64_t last_used_frame = 0;
  std::uint64_t last_used_tick = 0;
  std::size_t size = 0;  // estimated bytes of the layout
};

// What a cached layout holds, roughly, in bytes.
std::size_t estimated_size(const TextLayout& layout);

class LayoutCache {
 public:
  static constexpr std::size_t kBudget = 8u << 20;
  // An entry unused for this many ended frames goes.
  static constexpr std::uint64_t kMaxAge = 61;

  explicit LayoutCache(std::uint64_t generation, std::size_t budget = kBudget)
      : budget_(budget), generation_(generation) {}

  // `build` is called only on a miss, as build() -> TextLayout.
  template <typename Build>
  TextLayout get_or_build(const LayoutRequest& request, std::uint64_t generation, Build&& build) {
    const std::uint64_t h = prepare(request, generation);
    if (std::optional<TextLayout> found = hit(h, request)) return *std::move(found);
    std::optional<TextLayout> layout = reusable(request);
    if (!layout) layout = build();
    insert(h, request, *layout);
    return *std::move(layout);
  }

  // The cached layout of the request filed under `hash`, marked used; none on a miss.
  std::optional<TextLayout> hit(std::uint64_t hash, const LayoutRequest& request);

  // Ends a UI frame: entries unused for kMaxAge frames go.
  void end_frame();

  std::size_t size() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }
  std::uint64_t frame() const { return frame_; }
  std::uint64_t tick() const { return tick_; }
  const CacheEntry* entry(std::uint64_t hash) const {
    const auto it = entries_.find(hash);
    return it == entries_.end() ? nullptr : &it->second;
  }

 private:
  struct IdentityHash {
    std::size_t operator()(std::uint64_t h) const { return static_cast<std::size_t>(h); }
  };

  // Empties the cache on a new font generation, counts the tick, returns the request's hash.
  std::uint64_t prepare(const LayoutRequest& request, std::uint64_t generation);
  // A cached unconstrained single line that fits the request's width as it is.
  std::optional<TextLayout> reusable(const LayoutRequest& request);
  void insert(std::uint64_t hash, const LayoutRequest& request, const TextLayout& layout);
  void evict(std::uint64_t keep);

  std::unordered_map<std::uint64_t, CacheEntry, IdentityHash> entries_;
  std::uint64_t frame_ = 0;
  // No entry was last used before this frame, so no sweep can remove one until it ages out.
  std::uint64_t oldest_use_ = 0;
  std::uint64_t tick_ = 0;
  std::size_t bytes_ = 0;
  std::size_t budget_;
  std::uint64_t generation_;
};

}  // namespace tovu_text::layout
