/*
 * Moves a bar's open menu to a neighbour inside the bar's own memory, and asks for another pass
 * only if the menu was found.
 */
#include "tovu_ui/widget/menu/bar.h"

#include <algorithm>

namespace tovu_ui::widget::menu::bar {

Id bar_state_id(Id bar) {
  return Id::with(bar, "menu bar state");
}

void switch_menu(const ui::Ui& ui, Id bar, Id menu, Direction direction) {
  const bool switched = ui.memory<BarMemory>(bar_state_id(bar), [&](BarMemory& m) {
    auto it = std::find(m.menus.begin(), m.menus.end(), menu);
    if (it == m.menus.end()) return false;
    const std::size_t n = m.menus.size(), i = static_cast<std::size_t>(it - m.menus.begin());
    // With three menus, Previous from 0 gives (0 + 3 - 1) % 3 = 2; adding n first keeps the
    // unsigned index from wrapping below zero.
    m.open = m.menus[direction == Direction::Next ? (i + 1) % n : (i + n - 1) % n];
    return true;
  });
  // The new menu shows in this frame.
  if (switched) ui.request_discard();
}

}  // namespace tovu_ui::widget::menu::bar
