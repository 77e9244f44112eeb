/*
 * Opens a menu at a point the user asked for and keeps it there. opens_at decides whether this
 * frame asks and where, and show stores that point under the menu's id, builds a Menu against it
 * and writes the resulting open state back for the next frame.
 */
#include "tovu_ui/widget/context_menu.h"

#include "tovu_ui/widget/raw_id.h"

namespace tovu_ui::ui {

widget::ContextMenu Ui::context_menu(const Response& target, std::source_location loc) const {
  return widget::ContextMenu::make(*this, scope_child_id(loc), target);
}

}  // namespace tovu_ui::ui

namespace tovu_ui::widget {

namespace {
using context_menu::ContextMemory;
using tovu_core::input::NamedKey;
}  // namespace

ContextMenu ContextMenu::make(Ui ui, Id call_site, const Response& target) {
  // Mixing in the target's id gives menus made at one call site for different targets separate
  // state.
  const Id id = ui.implicit_id(raw_id({call_site.value, target.id.value}));
  return ContextMenu{style::Style{}, std::nullopt, std::move(ui), target, id};
}

std::optional<Vec2> context_menu::opens_at(const Ui& ui, const Response& target) {
  const Rect rect = target.bounds.value_or(Rect{});
  bool asked = target.secondary_clicked;
  if (!asked && target.focused) {
    const bool shift =
        ui.with_input([](const tovu_core::input::InputState& in) { return in.modifiers.shift; });
    asked = ui.key_pressed(NamedKey::ContextMenu) || (shift && ui.key_pressed(NamedKey::F10));
  }
  if (!asked) return std::nullopt;
  // A keyboard request also lands at the pointer when that is over the target.
  const std::optional<Vec2> pointer = ui.pointer_position();
  if (pointer && rect.contains(*pointer)) return *pointer;
  return rect.center();
}

Response ContextMenu::show(menu::MenuContent content) && {
  ui.mark_context_menu_target(target.id);
  const std::optional<Vec2> at = context_menu::opens_at(ui, target);
  // Taken at most once per frame, so a repeated pass cannot reopen a menu that the first pass
  // closed.
  const bool opens = at && ui.once_per_frame(Id::with(id, "context menu opened"));
  const Id state_id = Id::with(id, "context menu state");
  // The point changes only on opening, so an open menu does not follow the pointer.
  const ContextMemory remembered = ui.memory<ContextMemory>(state_id, [&](ContextMemory& m) {
    if (opens) m = ContextMemory{*at, true};
    return m;
  });
  // Placed below a zero-size anchor one gap above the point: the corner falls on the point.
  const float gap = ui.placement(overlay::Side::Below, overlay::Align::Start).gap;
  // With a point at y 50 and a gap of 4, the anchor sits at y 46 and the menu's top comes out at
  // 50.
  const Vec2 p = remembered.point;
  const Rect anchor{{p.x, p.y - gap}, {p.x, p.y - gap}};
  Menu m = Menu::against_rect(ui, id, anchor);
  m.popup.style = style::Style::merge(std::move(m.popup.style), style);
  if (name) m.popup.name = std::move(name);
  bool open = remembered.open;
  // The binding points at a local, so the menu's change to it must be copied to memory after show,
  // or it would be lost.
  m.popup.open_binding = &open;
  const Response response = std::move(m).show(std::move(content));
  ui.memory<ContextMemory>(state_id, [&](ContextMemory& m) { m.open = open; });
  return response;
}

}  // namespace tovu_ui::widget
