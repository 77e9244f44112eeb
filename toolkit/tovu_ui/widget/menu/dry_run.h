#pragma once

#include <cstdint>
#include <functional>

#include "tovu_ui/ui/ui.h"

namespace tovu_ui::widget::menu {

// What fills a menu: given the panel's Ui, adds the items.
using MenuContent = std::move_only_function<void(ui::Ui&)>;

}  // namespace tovu_ui::widget::menu

namespace tovu_ui::widget::menu::dry_run {

// Whether a menu's items were built and whether any carried a shortcut.
struct DryMemory {
  bool seen = false;
  bool has_shortcuts = false;
};

Id dry_id(Id menu);
// A closed menu's items run invisibly so their shortcuts work; a menu known to have none is
// not run at all.
void run_closed(const ui::Ui& ui, Id menu, MenuContent content);
void note_run(const ui::Ui& ui, Id menu, std::uint64_t shortcut_count);
DryMemory read(const ui::Ui& ui, Id menu);

}  // namespace tovu_ui::widget::menu::dry_run
