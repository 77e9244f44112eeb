/*
 * Works out which pixels changed between two frames. `update` collects the footprints of the new
 * commands, aligns them with the previous frame's and turns the resulting edits into damage. It
 * then grows the region until touched items and sampled backdrops fit inside, and `keep` stores
 * the frame for the next comparison. A first frame, a new size or a new scale makes the whole
 * surface damaged.
 */
#include "tovu_gfx/damage/damage_tracker.h"

#include <algorithm>

namespace tovu_gfx::damage {

namespace {

void set_whole(DamageRegion& region, const PixelRect& surface) {
  region.rects.assign(1, surface);
  region.blur_moves.clear();
  region.surface = surface;
}

}  // namespace

const DamageRegion& DamageTracker::update(const DisplayList& list, std::int32_t width,
                                          std::int32_t height) {
  return update(list.commands, Transform::scale(list.scale), list.scale, width, height);
}

void DamageTracker::keep(std::span<const DrawCmd> commands, std::int32_t width, std::int32_t height,
                         float scale) {
  // Element by element, so commands that keep their kind reuse what they hold.
  if (commands_.size() > commands.size()) commands_.resize(commands.size());
  // With 5 commands stored and 8 new ones, 5 are assigned in place and 3 appended below.
  std::copy(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(commands_.size()),
            commands_.begin());
  commands_.insert(commands_.end(),
                   commands.begin() + static_cast<std::ptrdiff_t>(commands_.size()),
                   commands.end());
  // Item indices point into `commands_`, so both must be replaced together. Swapping also leaves
  // the old buffer ready for the next collection.
  std::swap(items_, new_items_);
  width_ = width;
  height_ = height;
  scale_ = scale;
  has_previous_ = true;
}

const DamageRegion& DamageTracker::update(std::span<const DrawCmd> commands, const Transform& base,
                                          float scale, std::int32_t width, std::int32_t height) {
  const PixelRect surface{0, 0, width, height};
  if (!keeps_pixels_ && !starts_opaque(commands, scale, surface)) {
    // What lies under a translucent start is not ours to keep: repaint it all every frame.
    has_previous_ = false;
    set_whole(region_, surface);
    return region_;
  }
  collector_.collect(commands, base, surface, new_items_);
  // The negated comparison makes a NaN scale count as changed.
  if (!has_previous_ || width_ != width || height_ != height || !(scale_ == scale)) {
    keep(commands, width, height, scale);
    set_whole(region_, surface);
    return region_;
  }
  const std::vector<ItemFootprint>& old_items = items_;
  const std::vector<ItemFootprint>& new_items = new_items_;
  // An equal command under another transform, clip or layer has a different context and counts as
  // changed.
  alignment_.align(old_items.size(), new_items.size(), [&](std::size_t i, std::size_t j) {
    return old_items[i].context == new_items[j].context &&
           commands_[old_items[i].index] == commands[new_items[j].index];
  });
  alignment_.edits_into(old_items.size(), new_items.size(), edits_);

  DamageRegion& region = region_;
  region.rects.clear();
  region.blur_moves.clear();
  region.surface = surface;
  damaged_.clear();
  samples_.clear();
  auto touches_damaged = [this](const PixelRect& r) {
    // Tests the raw bounds, since rectangles in the region may have been merged over places where
    // nothing changed.
    for (const PixelRect& q : damaged_) {
      if (overlaps(q, r)) return true;
    }
    return false;
  };
  // Edits follow command order, so a blur is checked against the changes that come before it in
  // the list.
  for (const Edit& edit : edits_) {
    switch (edit.kind) {
      case Edit::Kind::Removed:
        region.add(old_items[edit.old_index].bounds);
        damaged_.push_back(old_items[edit.old_index].bounds);
        break;
      case Edit::Kind::Added: {
        const ItemFootprint& item = new_items[edit.new_index];
        region.add(item.bounds);
        damaged_.push_back(item.bounds);
        if (item.backdrop) samples_.push_back(item.backdrop->region);
        break;
      }
      case Edit::Kind::Kept: {
        const ItemFootprint& item = new_items[edit.new_index];
        if (!item.backdrop) break;
        // An unchanged blur still needs repainting if its backdrop changed. One inside a layer is
        // repainted regardless.
        if (touches_damaged(item.backdrop->region) || !item.backdrop->top_level) {
          region.add(item.bounds);
          damaged_.push_back(item.bounds);
          samples_.push_back(item.backdrop->region);
        } else {
          region.blur_moves.emplace_back(item.index, old_items[edit.old_index].index);
        }
        break;
      }
    }
  }
  // Each addition can make the region touch another item, so passes repeat until one adds nothing.
  for (bool changed = true; changed;) {
    changed = false;
    for (const ItemFootprint& item : new_items) {
      // An item with a repaint rectangle must be redrawn over all of it or not at all.
      if (item.repaint && region.touches(item.bounds) &&
          !region.contains(item.repaint->intersect(surface))) {
        region.add(*item.repaint);
        changed = true;
      }
    }
    for (const PixelRect& s : samples_) {
      if (!region.contains(s.intersect(surface))) {
        region.add(s);
        changed = true;
      }
    }
  }
  // Has to come last: the comparison reads the previous commands and items, which this replaces.
  keep(commands, width, height, scale);
  return region;
}

}  // namespace tovu_gfx::damage
