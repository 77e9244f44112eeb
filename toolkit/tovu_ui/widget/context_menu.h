#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tovu_ui/widget/menu.h"

namespace tovu_ui::widget {

using tovu_core::geom::Vec2;
using ui::Ui;

namespace context_menu {

// Where the context menu opened, and whether it is open.
struct ContextMemory {
  Vec2 point;
  bool open = false;
};

}  // namespace context_menu

// A menu attached to a target widget, opened where the user asked for it.
struct ContextMenu {
  style::Style style;
  std::optional<std::string> name;
  Ui ui;
  Response target;
  Id id;

  // The id mixes the call site and the target, counted for repeats.
  static ContextMenu make(Ui ui, Id call_site, const Response& target);

  ContextMenu&& with_name(std::string_view text) && {
    name.emplace(text);
    return std::move(*this);
  }
  template <class F>
  ContextMenu&& with_style(F&& make) && {
    style = std::forward<F>(make)(std::exchange(style, style::Style{}));
    return std::move(*this);
  }

  Response show(menu::MenuContent content) &&;
};

namespace context_menu {

// Where the menu opens in this frame: a secondary click on the target, or ContextMenu or
// Shift+F10 while it has focus; at the pointer when it is over the target, else its centre.
std::optional<Vec2> opens_at(const Ui& ui, const Response& target);

}  // namespace context_menu

}  // namespace tovu_ui::widget
