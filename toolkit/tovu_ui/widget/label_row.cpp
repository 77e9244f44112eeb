/*
 * Opens a full-width row under the given id and shows a one-line caption in it before returning
 * the row's Ui, so that the control built with that Ui follows the caption.
 */
#include "tovu_ui/widget/label_row.h"

namespace tovu_ui::widget {

ui::Ui LabelRow::open(Id row_id, style::Align across, const ui::Ui& under, std::string label) {
  ui::NodeBuilder row = under.node();
  row.id = row_id;
  row.kind_ = style::WidgetKind::Row;
  row.style_->width = layout::Size::fraction(1);
  row.style_->align_items = across;
  auto [response, inside] = std::move(row).begin();
  ui::NodeBuilder caption = inside.node();
  caption.kind_ = style::WidgetKind::Label;
  caption.text_ = std::move(label);
  caption.wrap = false;
  std::move(caption).show();
  return inside;
}

}  // namespace tovu_ui::widget
