#include "tovu_ui/widget/icon_widget.h"

namespace tovu_ui::widget {

Response IconWidget::commit(ui::Ui under) {
  release_ui();
  ui::NodeBuilder b(under, attachment.resolve_id(under, "icon", false));
  // Written in the builder's own style, made only when something is set; the own style is laid
  // over it only when it sets anything (laying an empty one changes nothing).
  if (side) {
    style::Style& base = *b.style_;
    base.width = layout::Size::fixed(*side);
    base.height = layout::Size::fixed(*side);
  }
  if (!own_style.empty()) b.style_ = style::Style::merge(b.style_.read(), own_style);
  if (access_name) {
    b.access_->role = access::AccessRole::Image;
    b.access_->name = std::move(access_name);
  }
  b.kind_ = style::WidgetKind::Icon;
  b.content_ = frame::content::Icon{std::move(icon)};
  return std::move(b).show();
}

}  // namespace tovu_ui::widget

namespace tovu_ui::ui {

widget::IconWidget Ui::icon(Icon icon, std::source_location loc) const {
  return widget::IconWidget(std::move(icon)).attach(*this, scope_child_id(loc));
}

}  // namespace tovu_ui::ui
