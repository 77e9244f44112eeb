#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tovu_gfx/damage/damage_region.h"
#include "tovu_gfx/damage/paint_item.h"

namespace tovu_gfx::damage {

struct Frame {
  std::vector<PaintItem> items;
  std::int32_t width = 0;
  std::int32_t height = 0;
  float scale = 1;
};

// Compares each frame's display list with the previous one and says what to repaint.
class DamageTracker {
 public:
  // `keeps_pixels`: the target keeps its pixels between frames even when the list does not
  // start by painting all of it (the cached layers' own pixmaps).
  explicit DamageTracker(bool keeps_pixels = false) : keeps_pixels_(keeps_pixels) {}

  DamageRegion update(const DisplayList& list, std::int32_t width, std::int32_t height);

  bool has_previous() const { return previous_.has_value(); }

 private:
  std::optional<Frame> previous_;
  bool keeps_pixels_;
};

}  // namespace tovu_gfx::damage
