/*
 * Turns a bound separator into a node whose kind is picked from the flow of the parent it is built
 * under.
 */
#include "tovu_ui/widget/separator.h"

#include "tovu_ui/widget/spacer.h"

namespace tovu_ui::widget {

Response Separator::commit(ui::Ui under) {
  release_ui();
  ui::NodeBuilder b(under, attachment.resolve_id(under, "separator", false));
  // Any parent flow but a row gives the horizontal kind; the test needs a pass in progress.
  b.kind_ = parent_stacks_vertically(under) ? style::WidgetKind::HorizontalSeparator
                                            : style::WidgetKind::VerticalSeparator;
  b.access_->role = access::AccessRole::Separator;
  b.style_ = std::move(own_style);
  return std::move(b).show();
}

}  // namespace tovu_ui::widget

namespace tovu_ui::ui {

widget::Separator Ui::separator(std::source_location loc) const {
  return widget::Separator().attach(*this, scope_child_id(loc));
}

}  // namespace tovu_ui::ui
