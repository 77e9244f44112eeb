#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "tovu_ui/widget/attachment.h"
#include "tovu_ui/widget/menu/dry_run.h"
#include "tovu_ui/widget/menu_item/shortcut_label.h"

namespace tovu_ui::widget {

namespace menu_item {

// A check mark bound to the caller's boolean.
struct Check {
  bool* value;
};
// A radio mark: whether this item's value is the current one, and how to make it so.
struct Radio {
  bool selected = false;
  std::function<void()> select;
};
using Mark = std::variant<Check, Radio>;

}  // namespace menu_item

// One row of a menu: a mark, the label, a shortcut and a submenu chevron, each optional.
class MenuItem : public BoundBuilder<MenuItem> {
 public:
  explicit MenuItem(std::string_view label) : label_(label) {}
  MenuItem(MenuItem&&) noexcept = default;
  MenuItem& operator=(MenuItem&&) noexcept = default;
  ~MenuItem() { build_if_bound(); }

  MenuItem&& attach(ui::Ui ui, std::optional<Id> site) && {
    attachment.attach(std::move(ui), site);
    return std::move(*this);
  }
  template <class F>
  MenuItem&& style(F&& make) && {
    own_style_ = std::forward<F>(make)(std::move(own_style_));
    return std::move(*this);
  }
  MenuItem&& name(std::string_view text) && {
    name_.emplace(text);
    return std::move(*this);
  }
  MenuItem&& variant(style::Variant v) && {
    variant_ = std::move(v);
    return std::move(*this);
  }
  MenuItem&& enabled(bool on) && {
    enabled_ = on;
    return std::move(*this);
  }
  MenuItem&& shortcut(tovu_core::input::Modifiers modifiers, tovu_core::input::Key key) && {
    shortcut_ = interaction::Shortcut{modifiers, key};
    return std::move(*this);
  }
  MenuItem&& checked(bool& value) && {
    mark_ = menu_item::Check{&value};
    return std::move(*this);
  }
  MenuItem&& radio(bool selected, std::function<void()> select) && {
    mark_ = menu_item::Radio{selected, std::move(select)};
    return std::move(*this);
  }
  MenuItem&& submenu(menu::MenuContent items) && {
    submenu_ = std::move(items);
    return std::move(*this);
  }
  // Whether activating the item leaves its menu open; unset, marked items keep it open.
  MenuItem&& keep_open(bool on) && {
    keep_open_ = on;
    return std::move(*this);
  }

  Response show() { return commit(attachment.take_ui("MenuItem", "menu_item")); }
  // Whether the item was activated in this frame.
  bool clicked() { return show().clicked; }
  Response commit(ui::Ui under);

 private:
  style::Style own_style_;
  std::string label_;
  std::optional<std::string> name_;
  std::optional<style::Variant> variant_;
  std::optional<menu_item::Mark> mark_;
  std::optional<menu::MenuContent> submenu_;
  std::optional<interaction::Shortcut> shortcut_;
  bool enabled_ = true;
  std::optional<bool> keep_open_;
};

}  // namespace tovu_ui::widget
