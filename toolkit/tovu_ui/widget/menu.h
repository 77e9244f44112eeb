#pragma once

#include <optional>

#include "tovu_ui/widget/menu/dry_run.h"
#include "tovu_ui/widget/popup.h"

namespace tovu_ui::widget {

using ui::Ui;

namespace menu {

// The menu bar a menu belongs to.
struct BarLink {
  Id bar;
  Id menu;
};

// What a menu's keys depend on besides its items.
struct KeysContext {
  std::optional<BarLink> bar;
  bool is_submenu = false;
};

}  // namespace menu

// A popup panel of menu items, opened against a widget or a rectangle. Its content runs in the
// panel while open and invisibly while closed, so item shortcuts keep working.
struct Menu {
  Popup popup;
  std::optional<menu::BarLink> bar;
  bool is_submenu = false;
  std::optional<Id> target;  // the widget it was opened against
  Ui ui;
  Id id;

  // The id mixes the call site and the widget, counted for repeats.
  static Menu against_widget(Ui ui, Id call_site, const Response& widget);
  // The id is the call site's second count under the current parent.
  static Menu against_rect(Ui ui, Id call_site, const Rect& rect);
  // A menu of the given id against a widget, before the settings a submenu changes.
  static Menu with_id(Ui ui, Id id, const Response& widget);

  Response show(menu::MenuContent content) &&;
  menu::KeysContext keys_context() const { return {bar, is_submenu}; }
};

namespace menu {

// The settings every menu gives its popup.
void configure_popup(Popup& popup);

}  // namespace menu

}  // namespace tovu_ui::widget
