/*
 * Keeps what a menu level remembers from frame to frame and lets keys open one of its items.
 */
#include "tovu_ui/widget/menu/level.h"

#include <algorithm>

namespace tovu_ui::widget::menu::level {

Id level_id(Id menu) {
  return Id::with(menu, "menu level");
}

void LevelMemory::begin_pass(std::uint64_t frame) {
  // Last built in frame 7, the level is kept in frames 7 and 8; a pass in frame 9 resets it, open
  // item included.
  if (!(shown && (last_frame == frame || last_frame + 1 == frame))) *this = LevelMemory{};
  shown = true;
  last_frame = frame;
}

bool LevelMemory::open_item() const {
  if (!hover.open) return false;
  return std::any_of(items.begin(), items.end(),
                     [&](const ItemInfo& i) { return i.id == *hover.open && i.has_submenu; });
}

void LevelMemory::open_by_keys(Id item) {
  hover.candidate.reset();
  hover.suppressed.reset();
  hover.open = item;
  keys_opened = item;
}

}  // namespace tovu_ui::widget::menu::level
