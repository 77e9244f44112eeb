#include "tovu_gfx/damage/damage_tracker.h"

#include "tovu_gfx/damage/item_alignment.h"

namespace tovu_gfx::damage {

DamageRegion DamageTracker::update(const DisplayList& list, std::int32_t width,
                                   std::int32_t height) {
  const PixelRect surface{0, 0, width, height};
  if (!keeps_pixels_ && !starts_opaque(list, surface)) {
    // What lies under a translucent start is not ours to keep: repaint it all every frame.
    previous_.reset();
    return DamageRegion::whole(surface);
  }
  Frame frame{paint_items(list, surface), width, height, list.scale};
  if (!previous_ || previous_->width != width || previous_->height != height ||
      !(previous_->scale == list.scale)) {
    previous_ = std::move(frame);
    return DamageRegion::whole(surface);
  }
  const std::vector<PaintItem>& old_items = previous_->items;
  const std::vector<PaintItem>& new_items = frame.items;
  ItemAlignment alignment = ItemAlignment::make(old_items, new_items);

  DamageRegion region{{}, {}, surface};
  std::vector<PixelRect> damaged;
  std::vector<PixelRect> samples;
  auto touches_damaged = [&damaged](const PixelRect& r) {
    for (const PixelRect& q : damaged) {
      if (overlaps(q, r)) return true;
    }
    return false;
  };
  for (const Edit& edit : alignment.edits(old_items.size(), new_items.size())) {
    switch (edit.kind) {
      case Edit::Kind::Removed:
        region.add(old_items[edit.old_index].bounds);
        damaged.push_back(old_items[edit.old_index].bounds);
        break;
      case Edit::Kind::Added: {
        const PaintItem& item = new_items[edit.new_index];
        region.add(item.bounds);
        damaged.push_back(item.bounds);
        if (item.backdrop) samples.push_back(item.backdrop->region);
        break;
      }
      case Edit::Kind::Kept: {
        const PaintItem& item = new_items[edit.new_index];
        if (!item.backdrop) break;
        if (touches_damaged(item.backdrop->region) || !item.backdrop->top_level) {
          region.add(item.bounds);
          damaged.push_back(item.bounds);
          samples.push_back(item.backdrop->region);
        } else {
          region.blur_moves.emplace_back(item.index, old_items[edit.old_index].index);
        }
        break;
      }
    }
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (const PaintItem& item : new_items) {
      if (item.repaint && region.touches(item.bounds) &&
          !region.contains(item.repaint->intersect(surface))) {
        region.add(*item.repaint);
        changed = true;
      }
    }
    for (const PixelRect& s : samples) {
      if (!region.contains(s.intersect(surface))) {
        region.add(s);
        changed = true;
      }
    }
  }
  previous_ = std::move(frame);
  return region;
}

}  // namespace tovu_gfx::damage
