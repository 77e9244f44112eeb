#include "tovu_text/layout/layout_cache.h"

#include <algorithm>
#include <bit>

namespace tovu_text::layout {

std::size_t estimated_size(const TextLayout& layout) {
  std::size_t glyphs = 0;
  for (const PositionedRun& r : layout.runs()) glyphs += r.glyphs.size();
  const TextBoundaries& b = layout.boundaries();
  return layout.text_len() + 64 * layout.lines().size() + 168 * layout.runs().size() + 24 * glyphs +
         8 * (b.graphemes.size() + b.words.size());
}

void LayoutCache::begin_request(std::uint64_t generation) {
  if (generation != generation_) {
    generation_ = generation;
    entries_.clear();
    refile(slots_.size());
    bytes_ = 0;
  }
  ++tick_;
}

CacheEntry* LayoutCache::as_before(std::size_t place, const LayoutRequest& request) {
  if (place >= order_.size()) return nullptr;
  // No two entries are equal (equal requests hash alike, and an insert finds the equal entry
  // first), so an entry equal to the request is the one the table would give.
  const std::uint32_t e = order_[place];
  if (e < entries_.size() && entries_[e].key.view() == request) return &entries_[e];
  return nullptr;
}

std::optional<TextLayout> LayoutCache::reusable(const LayoutRequest& request) {
  const std::optional<float> width = effective_width(request.options.width);
  if (!width) return std::nullopt;
  LayoutOptions unconstrained = request.options;
  unconstrained.width.reset();
  const LayoutRequest plain{request.text, request.style, request.spans, unconstrained};
  std::optional<TextLayout> found = hit(hash_of(plain), plain);
  if (!found) return std::nullopt;
  const TextLayout& l = *found;
  // Only where the wider box would not move the line: the start of a left-to-right line, the
  // end of a right-to-left one, or the left.
  const auto align = static_cast<std::uint8_t>(request.options.align);
  const bool stays = (align == 0 && !l.rtl()) || (align == 1 && l.rtl()) || align == 2;
  if (l.lines().size() == 1 && !l.truncated() && !(*width < l.lines()[0].width) && stays) {
    return found;
  }
  return std::nullopt;
}

void LayoutCache::insert(std::uint64_t hash, const LayoutRequest& request,
                         const TextLayout& layout) {
  // A request unequal to itself (a NaN size or spacing) would never be found again.
  if (!(request == request)) return;
  const std::size_t size = estimated_size(layout);
  std::size_t at = 0;
  if (CacheEntry* old = find(hash, request)) {
    // Only a build that asked for its own request again gets here; the newer layout stays.
    at = static_cast<std::size_t>(old - entries_.data());
    bytes_ = bytes_ - old->size + size;
    old->layout = layout;
    old->size = size;
    old->last_used_frame = frame_;
    old->last_used_tick = tick_;
  } else {
    if (2 * (entries_.size() + 1) > slots_.size()) {
      refile(std::max<std::size_t>(64, 2 * slots_.size()));
    }
    at = entries_.size();
    entries_.push_back(CacheEntry{request.to_key(), layout, hash, frame_, tick_, size});
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].entry != kEmpty) i = (i + 1) & mask;
    slots_[i] = {hash, static_cast<std::uint32_t>(at)};
    bytes_ += size;
  }
  if (bytes_ > budget_) evict(at);
}

void LayoutCache::refile(std::size_t slots) {
  slots_.assign(slots, Slot{});
  const std::size_t mask = slots - 1;
  for (std::size_t e = 0; e < entries_.size(); ++e) {
    std::size_t i = entries_[e].hash & mask;
    while (slots_[i].entry != kEmpty) i = (i + 1) & mask;
    slots_[i] = {entries_[e].hash, static_cast<std::uint32_t>(e)};
  }
}

std::size_t LayoutCache::slot_of(std::size_t e) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = entries_[e].hash & mask;
  while (slots_[i].entry != e) i = (i + 1) & mask;
  return i;
}

void LayoutCache::remove(std::size_t e) {
  bytes_ -= entries_[e].size;
  // Empty the entry's slot and pull later slots of the probe run back over the hole, each only
  // if that keeps it at or after its home slot, so every search still meets it before a gap.
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = slot_of(e);
  for (std::size_t i = (hole + 1) & mask; slots_[i].entry != kEmpty; i = (i + 1) & mask) {
    const std::size_t home = slots_[i].hash & mask;
    if (((i - home) & mask) >= ((i - hole) & mask)) {
      slots_[hole] = slots_[i];
      hole = i;
    }
  }
  slots_[hole] = Slot{};
  const std::size_t last = entries_.size() - 1;
  if (e != last) {
    slots_[slot_of(last)].entry = static_cast<std::uint32_t>(e);
    entries_[e] = std::move(entries_[last]);
  }
  entries_.pop_back();
}

void LayoutCache::evict(std::size_t keep) {
  std::vector<std::uint64_t> ticks;
  ticks.reserve(entries_.size());
  for (const CacheEntry& e : entries_) ticks.push_back(e.last_used_tick);
  std::sort(ticks.begin(), ticks.end());
  const std::uint64_t t = ticks[entries_.size() / 4];
  drop_where([&](const CacheEntry& e) { return e.last_used_tick <= t; }, keep);
}

void LayoutCache::end_frame() {
  ++frame_;
  asked_ = 0;
  // Uses only move entries forward, so until the oldest one found by the last sweep ages out
  // there is nothing to remove; a warm frame skips the walk over every entry.
  if (frame_ - oldest_use_ < kMaxAge) return;
  oldest_use_ = frame_;
  drop_where([&](const CacheEntry& e) {
    if (frame_ - e.last_used_frame < kMaxAge) {
      oldest_use_ = std::min(oldest_use_, e.last_used_frame);
      return false;
    }
    return true;
  });
}

}  // namespace tovu_text::layout
