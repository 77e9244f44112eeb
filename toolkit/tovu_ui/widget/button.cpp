/*
 * Turns a button's settings into one node and its children. A commit runs open, which releases the
 * Ui, fills the node builder and begins the node; then the content callback runs with the inner
 * Ui, and the tooltip is shown last under the outer one. The Ui::button overloads differ only in
 * who keeps the caption's text.
 */
#include "tovu_ui/widget/button.h"

#include "tovu_ui/widget/icon_widget.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget {

Button::Opened Button::open(ui::Ui under) {
  release_ui();
  const std::string_view shown = shown_caption();
  // The caption is part of the id, so a button whose caption changes between frames gets a
  // different id.
  std::string_view key = !shown.empty() ? shown
                         : access_name  ? std::string_view(*access_name)
                                        : std::string_view();
  ui::NodeBuilder b(under, attachment.resolve_id(under, key, true));
  b.kind_ = style::WidgetKind::Button;
  b.senses_.hover = true;
  // Hover is sensed even when disabled; click and focus both follow enabled_.
  b.senses_.click = b.senses_.focus = enabled_;
  b.focusable = enabled_;
  b.disabled = !enabled_;

  b.access_->role = access::AccessRole::Button;
  b.access_->actions.push_back(access::actions::Click{});
  const std::string_view name = access_name ? std::string_view(*access_name) : shown;
  if (!name.empty()) b.name_view_ = name;
  if (selected_) b.access_->selected = *selected_;

  if (shown.empty() && icon_) {
    // An icon-only button is at least as wide as a control is high, with the smallest padding.
    style::Style base;
    read_state(under.context, "a button", [&](StateView s) {
      const style::ThemeTokens& t = s.tokens();
      base.min_width = t.control_height;
      base.padding = style::Sides{t.space_xs, t.space_xs, t.space_xs, t.space_xs};
    });
    b.style_ = style::Style::merge(std::move(base), own_style);
  } else {
    b.style_ = std::move(own_style);
  }
  b.variant_ = std::move(variant);

  // Kept because the tooltip belongs beside the button, not among its children, and is shown after
  // the content has run.
  ui::Ui outside = under;
  auto [response, inside] = std::move(b).begin();
  return {response, std::move(inside), std::move(outside)};
}

Response Button::commit(ui::Ui under) {
  // The icon leaves the button only once the node is open.
  return commit_with(std::move(under), [this](const ui::Ui& inside) {
    Parts{shown_caption(), std::move(icon_)}.show(inside, wrap_);
  });
}

void Button::Parts::show(const ui::Ui& inside, bool wrap) && {
  if (icon) inside.icon(std::move(*icon)).show();
  if (caption.empty()) return;
  ui::NodeBuilder text = inside.node();
  text.text_view_ = caption;
  text.wrap = wrap;
  if (wrap) text.style_->text_align = style::TextAlign::Center;
  std::move(text).show();
}

}  // namespace tovu_ui::widget

namespace tovu_ui::ui {

widget::Button Ui::button(std::string_view caption, std::source_location loc) const {
  return widget::Button::borrowing(caption).attach(*this, scope_child_id(loc));
}

widget::Button Ui::button(const char* caption, std::source_location loc) const {
  return widget::Button::borrowing(caption).attach(*this, scope_child_id(loc));
}

// A builder kept in a variable can outlive a temporary string, so this overload takes the text
// over. borrowed_caption stays unset, which makes shown_caption read the owned string.
widget::Button Ui::button(std::string&& caption, std::source_location loc) const {
  widget::Button button{std::string_view()};
  button.caption = std::move(caption);
  return std::move(button).attach(*this, scope_child_id(loc));
}

}  // namespace tovu_ui::ui
