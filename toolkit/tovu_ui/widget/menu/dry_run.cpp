/*
 * Runs a closed menu's content in a clipped, pinned node and remembers whether it had shortcuts,
 * so that later frames can skip menus without them. The record pushed around the content collects
 * the shortcut count that note_run stores.
 */
#include "tovu_ui/widget/menu/dry_run.h"

#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/menu/build_state.h"

namespace tovu_ui::widget::menu::dry_run {

Id dry_id(Id menu) {
  return Id::with(menu, "closed menu shortcuts");
}

DryMemory read(const ui::Ui& ui, Id menu) {
  return ui.memory<DryMemory>(dry_id(menu), [](DryMemory& m) { return m; });
}

void note_run(const ui::Ui& ui, Id menu, std::uint64_t shortcut_count) {
  ui.memory<DryMemory>(dry_id(menu), [&](DryMemory& m) {
    m.seen = true;
    m.has_shortcuts = shortcut_count != 0;
  });
}

void run_closed(const ui::Ui& ui, Id menu, MenuContent content) {
  const DryMemory m = read(ui, menu);
  // An unseen menu has to run once to find out. After a run with no shortcuts it is skipped until
  // note_run stores a count above 0.
  if (m.seen && !m.has_shortcuts) return;
  // Out of the flow and clipped: it takes no room and shows nothing.
  ui::NodeBuilder b(ui, Id::with(menu, "closed menu"));
  b.style_->pin = style::Pin{style::Anchor::TopLeft, 0, 0};
  b.style_->clip = true;
  auto [response, inner] = std::move(b).begin();
  build_state::PanelRecord record;
  record.menu = menu;
  record.dry_run = true;
  // The record must be on the stack before the content runs, as items add themselves to the top
  // one.
  build_state::begin_panel(inner, std::move(record));
  content(inner);
  const build_state::PanelRecord done = build_state::end_panel(inner);
  note_run(ui, menu, done.shortcut_count);
}

}  // namespace tovu_ui::widget::menu::dry_run
