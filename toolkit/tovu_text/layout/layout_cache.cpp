#include "tovu_text/layout/layout_cache.h"

#include <algorithm>
#include <vector>

namespace tovu_text::layout {

std::size_t estimated_size(const TextLayout& layout) {
  std::size_t glyphs = 0;
  for (const PositionedRun& r : layout.runs()) glyphs += r.glyphs.size();
  const TextBoundaries& b = layout.boundaries();
  return layout.text_len() + 64 * layout.lines().size() + 168 * layout.runs().size() + 24 * glyphs +
         8 * (b.graphemes.size() + b.words.size());
}

std::uint64_t LayoutCache::prepare(const LayoutRequest& request, std::uint64_t generation) {
  if (generation != generation_) {
    generation_ = generation;
    entries_.clear();
    bytes_ = 0;
  }
  ++tick_;
  return request.hash_value();
}

std::optional<TextLayout> LayoutCache::hit(std::uint64_t hash, const LayoutRequest& request) {
  const auto it = entries_.find(hash);
  if (it == entries_.end() || !it->second.key.matches(request)) return std::nullopt;
  it->second.last_used_frame = frame_;
  it->second.last_used_tick = tick_;
  return it->second.layout;
}

std::optional<TextLayout> LayoutCache::reusable(const LayoutRequest& request) {
  const std::optional<float> width = effective_width(request.options.width);
  if (!width) return std::nullopt;
  LayoutOptions unconstrained = request.options;
  unconstrained.width.reset();
  const LayoutRequest plain{request.text, request.style, request.spans, unconstrained};
  std::optional<TextLayout> found = hit(plain.hash_value(), plain);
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
  const std::size_t size = estimated_size(layout);
  const auto old = entries_.find(hash);
  if (old != entries_.end()) {
    bytes_ -= old->second.size;
    entries_.erase(old);
  }
  entries_.emplace(hash, CacheEntry{request.to_key(), layout, frame_, tick_, size});
  bytes_ += size;
  if (bytes_ > budget_) evict(hash);
}

void LayoutCache::evict(std::uint64_t keep) {
  std::vector<std::uint64_t> ticks;
  ticks.reserve(entries_.size());
  for (const auto& [h, e] : entries_) ticks.push_back(e.last_used_tick);
  std::sort(ticks.begin(), ticks.end());
  const std::uint64_t t = ticks[entries_.size() / 4];
  std::erase_if(entries_, [&](const auto& kv) {
    if (kv.first == keep || kv.second.last_used_tick > t) return false;
    bytes_ -= kv.second.size;
    return true;
  });
}

void LayoutCache::end_frame() {
  ++frame_;
  // Uses only move entries forward, so until the oldest one found by the last sweep ages out
  // there is nothing to remove; a warm frame skips the walk over every entry.
  if (frame_ - oldest_use_ < kMaxAge) return;
  oldest_use_ = frame_;
  std::erase_if(entries_, [&](const auto& kv) {
    if (frame_ - kv.second.last_used_frame < kMaxAge) {
      oldest_use_ = std::min(oldest_use_, kv.second.last_used_frame);
      return false;
    }
    bytes_ -= kv.second.size;
    return true;
  });
}

}  // namespace tovu_text::layout
