#pragma once

#include <cstdint>

#include "tovu_ui/ui/ui.h"

namespace tovu_ui::widget::menu_item::mark {

// What stands before an item's label: a check, a radio dot, an empty slot that keeps labels
// aligned with marked siblings, or nothing.
enum class SlotKind : std::uint8_t { Empty = 0, Check = 1, Radio = 2 };

void show_mark(const ui::Ui& ui, SlotKind kind, bool checked);

}  // namespace tovu_ui::widget::menu_item::mark
