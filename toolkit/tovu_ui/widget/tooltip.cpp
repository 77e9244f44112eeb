/*
 * Describes an anchor by its tooltip text and opens a panel beside it while the pointer rests
 * there. Tooltip::handle does its work once, from the destructor at the latest, and passes two
 * gates, hover and then hover intent, before add builds the panel. tooltip_node places the panel
 * by the size remembered under its id, which is derived from the anchor's and so is stable while
 * that one is.
 */
#include "tovu_ui/widget/tooltip.h"

#include <algorithm>
#include <utility>

#include "tovu_ui/widget/attachment.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget {

namespace {

// Whether the pointer is over the anchor. A disabled widget answers no hover, yet the context
// still knows the node under the pointer, and a disabled control is exactly where a tooltip
// explains itself.
bool anchor_hovered(const ui::Ui& ui, const Response& anchor) {
  if (anchor.hovered) return true;
  return read_state(ui.context, "Tooltip", [&](StateView s) { return s.mouse_over(anchor.id); });
}

bool intent_opens(const ui::Ui& ui, Id anchor) {
  // Any answer other than this anchor's own id keeps the panel closed.
  return edit_state(ui.context, "Tooltip",
                    [&](StateEdit s) { return s.hover_intent(anchor) == anchor; });
}

}  // namespace

void Tooltip::handle() {
  if (shown) return;
  // Set before the work, so the destructor does nothing after an explicit call.
  shown = true;
  const std::string_view shown_text = text.view();
  // Comes before the gates, so the description holds without a pointer.
  ui.describe_anchor(anchor.id, shown_text);
  if (!anchor_hovered(ui, anchor)) return;
  if (!intent_opens(ui, anchor.id)) return;
  add(shown_text);
}

void Tooltip::add(std::string_view shown_text) const {
  const Id panel = key_mix(anchor.id, "tooltip");
  const Rect anchor_rect = anchor.rect.value_or(Rect{});
  auto [response, inside] = tooltip_node(ui, panel, anchor_rect, shown_text).begin();
  inside.node().kind(style::WidgetKind::Label).text(shown_text).show();
}

ui::NodeBuilder tooltip_node(const ui::Ui& ui, Id panel, const Rect& anchor,
                             std::string_view text) {
  const Vec2 size = ui.previous_overlay_size(panel);
  const Rect viewport = ui.viewport();
  const overlay::PlacedOverlay placed =
      overlay::place(anchor, viewport, ui.placement(overlay::Side::Above, overlay::Align::Center),
                     size);

  access::AccessNode description;
  description.role = access::AccessRole::Tooltip;
  description.name.emplace(text);

  ui::NodeBuilder node = ui.at_root().node();
  node.id = panel;
  // Room for 200 caps the width at 200, room for 500 at 320.
  const float max_width = std::min(placed.max_size.x, kTooltipMaxWidth);
  // The pin counts from the viewport's corner: x 130 in a viewport starting at 20 pins at 110.
  const style::Pin at{style::Anchor::TopLeft, placed.position.x - viewport.min.x,
                      placed.position.y - viewport.min.y};
  return std::move(node)
      .kind(style::WidgetKind::Tooltip)
      .layer(kTooltipLayer)
      .access(std::move(description))
      .style([&](style::Style s) { return std::move(s.with_max_width(max_width).with_pin(at)); });
}

}  // namespace tovu_ui::widget

namespace tovu_ui::ui {

widget::Tooltip Ui::tooltip_for(const Response& anchor, std::string_view text) const {
  return widget::Tooltip(text, *this, anchor);
}

}  // namespace tovu_ui::ui
