#include "tovu_ui/widget/canvas_widget.h"

namespace tovu_ui::widget {

ui::NodeBuilder CanvasWidget::node() && {
  ui::NodeBuilder b(std::move(ui), id);
  b.kind_ = style::WidgetKind::Canvas;
  b.senses_ = senses_;
  b.access_->role = access::AccessRole::Canvas;
  // The builder's name and style start empty: callers that set them on the node in place skip
  // the moves of empty ones.
  if (access_name) b.access_->name = std::move(access_name);
  if (!own_style.empty()) b.style_ = std::move(own_style);
  return b;
}

}  // namespace tovu_ui::widget

namespace tovu_ui::ui {

widget::CanvasWidget Ui::canvas(std::source_location loc) const {
  return widget::CanvasWidget(*this, counted_id(loc));
}

}  // namespace tovu_ui::ui
