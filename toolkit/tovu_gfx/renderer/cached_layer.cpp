/*
 * Keeps the painted pixels of keyed layers between frames, together with the conditions they
 * depend on. An entry leaves the map as a node while its layer is repainted, and putting it back
 * marks it used. finish_pass then drops whatever the pass did not put back and clears the marks
 * for the next one.
 */
#include "tovu_gfx/renderer/cached_layer.h"

namespace tovu_gfx::renderer {

CachedLayer CachedLayer::make(const PixelRect& bounds, const Transform& transform,
                              const ClipMask& clip) {
  CachedLayer entry;
  entry.clip_shape = clip.shape;
  entry.clip_bounds = clip.bounds;
  entry.pixmap = Pixmap(static_cast<std::uint32_t>(bounds.width()),
                        static_cast<std::uint32_t>(bounds.height()));
  entry.bounds = bounds;
  entry.transform = transform;
  return entry;
}

bool CachedLayer::matches(const PixelRect& b, const Transform& t, const ClipMask& clip) const {
  return bounds == b && transform == t && clip_bounds == clip.bounds && clip_shape == clip.shape &&
         pixmap.width == b.width() && pixmap.height == b.height();
}

void LayerCache::put(Map::node_type&& node) {
  node.mapped().used = true;
  auto result = entries_.insert(std::move(node));
  // An occupied key makes insert hand the node back in result.node, so its value can still replace
  // the old entry.
  if (!result.inserted) result.position->second = std::move(result.node.mapped());
}

void LayerCache::put(std::uint64_t key, CachedLayer&& entry) {
  entry.used = true;
  entries_.insert_or_assign(key, std::move(entry));
}

void LayerCache::give_back(std::uint64_t key, Pixmap&& pixmap) {
  auto it = entries_.find(key);
  if (it != entries_.end()) it->second.pixmap = std::move(pixmap);
}

void LayerCache::finish_pass() {
  std::erase_if(entries_, [](const auto& entry) { return !entry.second.used; });
  for (auto& [key, entry] : entries_) entry.used = false;
}

}  // namespace tovu_gfx::renderer
