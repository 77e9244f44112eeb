/*
 * Builds a heading as a single wrapping text node through the label's commit_text_node, passing
 * the level as the role's detail, and derives the id from the call site.
 */
#include "tovu_ui/widget/heading.h"

namespace tovu_ui::widget {

Response Heading::commit(ui::Ui under) {
  release_ui();
  return commit_text_node(
      attachment, under, text, std::move(own_style), std::move(variant),
      {style::WidgetKind::Heading, access::AccessRole::Heading, heading_level, true});
}

}  // namespace tovu_ui::widget

namespace tovu_ui::ui {

widget::Heading Ui::heading(std::string_view text, std::source_location loc) const {
  return widget::Heading(text).attach(*this, scope_child_id(loc));
}

}  // namespace tovu_ui::ui
