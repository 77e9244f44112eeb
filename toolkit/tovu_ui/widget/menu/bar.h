#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tovu_ui/ui/ui.h"

namespace tovu_ui::widget::menu::bar {

// Which menu of a bar is open, and the bar's menus in order.
struct BarMemory {
  std::optional<Id> open;
  std::optional<Id> hovered;  // kept for a bar widget
  std::optional<Id> pressed;  // kept for a bar widget
  std::vector<Id> menus;
  bool active = false;  // kept for a bar widget
};

enum class Direction : std::uint8_t { Next = 0, Previous = 1 };

Id bar_state_id(Id bar);
// Opens the bar menu beside `menu`, wrapping at both ends; nothing when `menu` is not the bar's.
void switch_menu(const ui::Ui& ui, Id bar, Id menu, Direction direction);

}  // namespace tovu_ui::widget::menu::bar
