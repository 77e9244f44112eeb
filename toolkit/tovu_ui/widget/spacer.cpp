/*
 * Builds a node whose only preset is its size along the parent's flow, and holds the test of that
 * flow, which the separator uses too. The factories choose a share or a pixel length, and commit
 * turns it into a width or a height.
 */
#include "tovu_ui/widget/spacer.h"

#include "common/overloaded.h"
#include "tovu_ui/stop.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget {

bool parent_stacks_vertically(const ui::Ui& under) {
  return read_state(under.context, "a spacer", [&](StateView s) {
    const frame::FrameTree* building = s.building();
    if (!building) stop_program("a widget needs a pass in progress, build inside Context::run");
    // Read from the tree being built, so the parent must already be a node of this pass.
    return building->nodes.at(under.parent).style->direction != style::Direction::Row;
  });
}

Response Spacer::commit(ui::Ui under) {
  release_ui();
  ui::NodeBuilder b(under, attachment.resolve_id(under, "spacer", false));
  // Flexible{1} becomes a fraction of 1, Fixed{12} a fixed 12 px.
  const layout::Size size =
      std::visit(common::Overloaded{[](Flexible f) { return layout::Size::fraction(f.weight); },
                                    [](Fixed f) { return layout::Size::fixed(f.pixels); }},
                 length);
  // Written in the builder's own style; the own style is laid over it only when it sets anything
  // (laying an empty one changes nothing).
  style::Style& base = *b.style_;
  (parent_stacks_vertically(under) ? base.height : base.width) = size;
  // Merged after the size is set, so a style given by the caller is laid over it.
  if (!own_style.empty()) base = style::Style::merge(std::move(base), own_style);
  return std::move(b).show();
}

}  // namespace tovu_ui::widget

namespace tovu_ui::ui {

widget::Spacer Ui::spacer(std::source_location loc) const {
  return widget::Spacer(widget::Spacer::Flexible{1}).attach(*this, scope_child_id(loc));
}

widget::Spacer Ui::space(float pixels, std::source_location loc) const {
  return widget::Spacer(widget::Spacer::Fixed{pixels}).attach(*this, scope_child_id(loc));
}

}  // namespace tovu_ui::ui
