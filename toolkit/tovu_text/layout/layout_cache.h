#pragma once
// Finished layouts by request: a repeated request costs one hash, one slot and one comparison,
// or one comparison alone when it comes where it came in the last frame.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tovu_text/layout/layout_key.h"
#include "tovu_text/layout/text_layout.h"

namespace tovu_text::layout {

struct CacheEntry {
  LayoutKey key;
  TextLayout layout;
  std::uint64_t hash = 0;  // the key's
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

  // How requests are filed. `Collide` files every one under the same hash, so that the key's
  // `==` alone tells entries apart: the route tests use to prove the key.
  enum class Filing : std::uint8_t { ByHash, Collide };
  // Where a request is looked for first. `InFrameOrder` first tries the entry that answered the
  // request made at the same place in the last frame's order; `TableOnly` hashes every request:
  // the plain route tests compare with.
  enum class Recall : std::uint8_t { InFrameOrder, TableOnly };

  explicit LayoutCache(std::uint64_t generation, std::size_t budget = kBudget,
                       Filing filing = Filing::ByHash, Recall recall = Recall::InFrameOrder)
      : budget_(budget), generation_(generation), filing_(filing), recall_(recall) {}

  // `build` is called only on a miss, as build() -> TextLayout.
  template <typename Build>
  TextLayout get_or_build(const LayoutRequest& request, std::uint64_t generation, Build&& build) {
    begin_request(generation);
    const std::size_t place = asked_++;
    if (CacheEntry* found = as_before(place, request)) return use(*found);
    const std::uint64_t h = hash_of(request);
    if (CacheEntry* found = find(h, request)) {
      remember(place, found);
      return use(*found);
    }
    std::optional<TextLayout> layout = reusable(request);
    if (!layout) layout = build();
    insert(h, request, *layout);
    if (recall_ == Recall::InFrameOrder) {
      if (const CacheEntry* kept = find(h, request)) remember(place, kept);
    }
    return *std::move(layout);
  }

  // The hash a request is filed under.
  std::uint64_t hash_of(const LayoutRequest& request) const {
    return filing_ == Filing::ByHash ? request.hash_value() : 0;
  }
  // The cached layout of the request filed under `hash`, marked used; none on a miss.
  std::optional<TextLayout> hit(std::uint64_t hash, const LayoutRequest& request) {
    if (CacheEntry* found = find(hash, request)) return use(*found);
    return std::nullopt;
  }

  // Ends a UI frame: entries unused for kMaxAge frames go.
  void end_frame();

  std::size_t size() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }
  std::uint64_t frame() const { return frame_; }
  std::uint64_t tick() const { return tick_; }
  const CacheEntry* entry(const LayoutRequest& request) const {
    return const_cast<LayoutCache*>(this)->find(hash_of(request), request);
  }

 private:
  // A slot of the open-addressed table: an entry's hash and place, or empty.
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t entry = kEmpty;
  };
  static constexpr std::uint32_t kEmpty = ~std::uint32_t{0};

  // Empties the cache on a new font generation and counts the tick.
  void begin_request(std::uint64_t generation);
  // The entry that answered at `place` in the last frame's order if it equals the request.
  CacheEntry* as_before(std::size_t place, const LayoutRequest& request);
  // Notes the entry that answered the request at `place` in this frame's order, for the request
  // at the same place in the next frame. Past the room set aside nothing is noted, so that a
  // frame asking more than any before allocates nothing for it.
  void remember(std::size_t place, const CacheEntry* found) {
    if (recall_ != Recall::InFrameOrder) return;
    if (order_.capacity() == 0) order_.reserve(kOrderRoom);
    const auto e = static_cast<std::uint32_t>(found - entries_.data());
    if (place < order_.size()) {
      order_[place] = e;
    } else if (place == order_.size() && place < order_.capacity()) {
      order_.push_back(e);
    }
  }
  // The entry of a request equal to this one; its hash is `hash`.
  CacheEntry* find(std::uint64_t hash, const LayoutRequest& request) {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    // Never full: the table is kept at most half used, so every probe meets an empty slot.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.entry == kEmpty) return nullptr;
      if (s.hash == hash && entries_[s.entry].key.view() == request) return &entries_[s.entry];
    }
  }
  TextLayout use(CacheEntry& e) {
    e.last_used_frame = frame_;
    e.last_used_tick = tick_;
    return e.layout;
  }
  // A cached unconstrained single line that fits the request's width as it is.
  std::optional<TextLayout> reusable(const LayoutRequest& request);
  void insert(std::uint64_t hash, const LayoutRequest& request, const TextLayout& layout);
  // Drops the entries up to the quarter of use ticks, all but the one at `keep`.
  void evict(std::size_t keep);
  // Drops the entries `drop(entry)` picks, all but the one at `keep`. Entries do not stay in
  // order: the last one fills each hole, so a drop costs one probe run, not a new table.
  template <typename Drop>
  void drop_where(Drop&& drop, std::size_t keep = kNoEntry) {
    for (std::size_t i = 0; i < entries_.size();) {
      if (i == keep || !drop(std::as_const(entries_[i]))) {
        ++i;
        continue;
      }
      if (keep == entries_.size() - 1) keep = i;
      remove(i);
    }
  }
  static constexpr std::size_t kNoEntry = ~std::size_t{0};
  // Takes entry `e` out of the table and the list; the last entry moves into its place.
  void remove(std::size_t e);
  // The slot holding entry `e`.
  std::size_t slot_of(std::size_t e) const;
  // Files every entry anew in a table of `slots` slots.
  void refile(std::size_t slots);

  static constexpr std::size_t kOrderRoom = 4096;

  std::vector<Slot> slots_;  // a power of two in size, at most half of them used
  std::vector<CacheEntry> entries_;
  // By place in the frame's order of requests, the entry that answered there, this frame up to
  // `asked_` and the last one after. A note may name an entry since moved or dropped: it is only
  // ever a guess, confirmed by comparing the request.
  std::vector<std::uint32_t> order_;
  std::size_t asked_ = 0;  // requests made in this frame
  std::uint64_t frame_ = 0;
  // No entry was last used before this frame, so no sweep can remove one until it ages out.
  std::uint64_t oldest_use_ = 0;
  std::uint64_t tick_ = 0;
  std::size_t bytes_ = 0;
  std::size_t budget_;
  std::uint64_t generation_;
  Filing filing_;
  Recall recall_;
};

}  // namespace tovu_text::layout
