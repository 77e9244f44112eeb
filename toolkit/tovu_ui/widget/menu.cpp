/*
 * Makes popups set up as menus and runs their content once per show: in the panel when the popup
 * is open, otherwise through the dry run that keeps shortcuts working.
 */
#include "tovu_ui/widget/menu.h"

#include "tovu_ui/widget/menu/panel.h"
#include "tovu_ui/widget/raw_id.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::ui {

widget::Menu Ui::menu(const Response& widget, std::source_location loc) const {
  return widget::Menu::against_widget(*this, scope_child_id(loc), widget);
}

}  // namespace tovu_ui::ui

namespace tovu_ui::widget {

void menu::configure_popup(Popup& popup) {
  popup.variant = style::Variant("menu");
  popup.role = access::AccessRole::Menu;
  popup.focus = popup::PopupFocus::Trap;
}

Menu Menu::with_id(Ui ui, Id id, const Response& widget) {
  Popup p = Popup::anchored(ui, id, widget);
  menu::configure_popup(p);
  Menu m{std::move(p), std::nullopt, false, widget.id, std::move(ui), id};
  return m;
}

// Mixing in the widget's id keeps menus apart when one call site serves several widgets. The id is
// computed in its own statement because `ui` is moved in the next.
Menu Menu::against_widget(Ui ui, Id call_site, const Response& widget) {
  const Id id = ui.implicit_id(raw_id({call_site.value, widget.id.value}));
  return with_id(std::move(ui), id, widget);
}

// The popup is made before the id is counted; swapping the two would change which count the menu
// gets. With no target, show() has no widget to return focus to.
Menu Menu::against_rect(Ui ui, Id call_site, const Rect& rect) {
  Popup p = Popup::against_rect(ui, call_site, rect);
  const Id id = ui.implicit_id(call_site);
  p.id = id;
  menu::configure_popup(p);
  return Menu{std::move(p), std::nullopt, false, std::nullopt, std::move(ui), id};
}

Response Menu::show(menu::MenuContent content) && {
  const menu::KeysContext keys = keys_context();
  // `content` is captured by reference, so it is still whole for the dry run when the panel did
  // not run.
  auto shown = std::move(popup).show([&](Ui& panel) { menu::panel::run(panel, keys, content); });
  if (!shown.value) {
    menu::dry_run::run_closed(ui, id, std::move(content));
  } else if (target && shown.response.changed) {
    // Closing gives focus back to the widget the menu was opened from.
    edit_state(ui.context, "a menu", [&](StateEdit s) { s.remember_focus(id, *target); });
  }
  return shown.response;
}

}  // namespace tovu_ui::widget
