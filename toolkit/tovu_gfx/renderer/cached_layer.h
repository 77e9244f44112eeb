#pragma once

#include <cstdint>
#include <unordered_map>

#include "tovu_gfx/damage/damage_tracker.h"
#include "tovu_gfx/display/pixmap.h"
#include "tovu_gfx/raster/clip_mask.h"

namespace tovu_gfx::renderer {

using raster::ClipMask;
using raster::ClipShape;

// A keyed layer's pixels kept between frames, with the conditions they were painted under
// and its own damage tracker.
struct CachedLayer {
  ClipShape clip_shape;  // deep copy, mask bytes included
  PixelRect clip_bounds;
  Pixmap pixmap;  // moved out while the layer is open
  damage::DamageTracker damage{true};
  PixelRect bounds;  // in target pixels
  Transform transform;
  bool used = false;

  static CachedLayer make(const PixelRect& bounds, const Transform& transform,
                          const ClipMask& clip);
  // Whether the pixels can be reused: same bounds, exactly the same transform and clip, and a
  // pixmap of the bounds' size.
  bool matches(const PixelRect& bounds, const Transform& transform, const ClipMask& clip) const;
};

class LayerCache {
 public:
  using Map = std::unordered_map<std::uint64_t, CachedLayer>;

  // Takes the key's entry out (an empty handle when absent); put() returns it without
  // allocating.
  Map::node_type take(std::uint64_t key) { return entries_.extract(key); }
  void put(Map::node_type&& node);
  void put(std::uint64_t key, CachedLayer&& entry);
  // The key's entry gets the pixmap back; a key dropped meanwhile frees it.
  void give_back(std::uint64_t key, Pixmap&& pixmap);
  // Drops the entries a full pass did not use and clears the flag on the rest.
  void finish_pass();

  const Map& entries() const { return entries_; }

 private:
  Map entries_;
};

}  // namespace tovu_gfx::renderer
