/*
 * Keeps the panels being built as a stack in one shared memory slot, so a nested panel must end
 * before the one around it.
 */
#include "tovu_ui/widget/menu/build_state.h"

#include "tovu_ui/stop.h"

namespace tovu_ui::widget::menu::build_state {

void begin_panel(const Ui& ui, PanelRecord record) {
  ui.memory<MenuBuild>(kMenuBuildId, [&](MenuBuild& b) { b.panels.push_back(std::move(record)); });
}

PanelRecord end_panel(const Ui& ui) {
  std::optional<PanelRecord> top = ui.memory<MenuBuild>(kMenuBuildId, [](MenuBuild& b) {
    std::optional<PanelRecord> r;
    if (!b.panels.empty()) {
      // Moved out before pop_back destroys the element; an empty stack returns none and stops the
      // program below.
      r = std::move(b.panels.back());
      b.panels.pop_back();
    }
    return r;
  });
  if (!top) stop_program("end_panel pairs with a begin_panel");
  return std::move(*top);
}

}  // namespace tovu_ui::widget::menu::build_state
