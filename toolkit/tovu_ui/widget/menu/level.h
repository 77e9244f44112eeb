#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovu_ui/overlay/hover_intent.h"
#include "tovu_ui/widget/menu/build_state.h"

namespace tovu_ui::widget::menu::level {

using build_state::ItemInfo;

inline constexpr std::chrono::milliseconds kSubmenuDelay{200};

// The hover intent of a menu level: a 0.2 s rest opens an item's submenu, anywhere within the
// item, and leaving the item for its submenu keeps it open.
inline overlay::HoverIntent submenu_intent() {
  overlay::HoverIntent h;
  h.delay = kSubmenuDelay;
  h.warm_window = overlay::Duration::zero();
  h.rest_check = false;
  h.close_when_left = false;
  return h;
}

// What one open menu level keeps between frames.
struct LevelMemory {
  overlay::HoverIntent hover = submenu_intent();
  std::optional<Id> hover_focused;  // the item the pointer last focused
  std::optional<Id> keys_opened;    // its submenu opened by keys or activation: focus goes in
  bool shown = false;
  std::uint64_t last_frame = 0;
  std::vector<ItemInfo> items;  // as the last build noted them
  std::vector<ItemInfo> spare_items;  // the build before, kept for its room
  bool marks = false;           // some item had a mark in the last build

  // Keeps the level when it was built in this frame or the one before; else starts it afresh.
  void begin_pass(std::uint64_t frame);
  // Whether the open item is one of the level's items with a submenu.
  bool open_item() const;
  // The item opens by keys or by activation: focus moves into its submenu.
  void open_by_keys(Id item);
};

Id level_id(Id menu);

}  // namespace tovu_ui::widget::menu::level
