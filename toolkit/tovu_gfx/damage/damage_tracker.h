#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tovu_gfx/damage/damage_region.h"
#include "tovu_gfx/damage/item_alignment.h"
#include "tovu_gfx/damage/paint_item.h"

namespace tovu_gfx::damage {

// Compares each frame's display list with the previous one and says what to repaint. Keeps
// the previous frame's commands and every buffer between frames, so that once warm a frame
// whose commands keep their kinds allocates nothing.
class DamageTracker {
 public:
  // `keeps_pixels`: the target keeps its pixels between frames even when the list does not
  // start by painting all of it (the cached layers' own pixmaps).
  explicit DamageTracker(bool keeps_pixels = false) : keeps_pixels_(keeps_pixels) {}

  // The region stays valid until the next update.
  const DamageRegion& update(const DisplayList& list, std::int32_t width, std::int32_t height);
  // The same for commands walked from `base`; `scale` tells frames apart as a list's does.
  const DamageRegion& update(std::span<const DrawCmd> commands, const Transform& base, float scale,
                             std::int32_t width, std::int32_t height);

  bool has_previous() const { return has_previous_; }

 private:
  // Keeps this frame as the previous one.
  void keep(std::span<const DrawCmd> commands, std::int32_t width, std::int32_t height,
            float scale);

  bool keeps_pixels_;
  bool has_previous_ = false;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  float scale_ = 1;
  std::vector<DrawCmd> commands_;  // the previous frame's, copied into kept storage
  std::vector<ItemFootprint> items_;
  std::vector<ItemFootprint> new_items_;
  FootprintCollector collector_;
  ItemAlignment alignment_;
  std::vector<Edit> edits_;
  std::vector<PixelRect> damaged_;
  std::vector<PixelRect> samples_;
  DamageRegion region_;
};

}  // namespace tovu_gfx::damage
