/*
 * Derives two stable ids from a text field and builds up to two draggable nodes, each pinned at a
 * corner of a given rect. The width is read from the theme once, so both are centred alike; the
 * ids are what let a caller find their drags again.
 */
#include "tovu_ui/widget/selection_handle.h"

#include <source_location>

#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget {
namespace {

using tovu_core::geom::Rect;
using tovu_core::geom::Vec2;

// The layer of popups and dialogs: handles sit above the content they edit.
constexpr std::uint8_t kHandleLayer = 3;
// Named, not a temporary: assigning the temporary trips a false warning in the sanitizer build.
const style::WidgetKind kHandleKind = style::WidgetKind::SelectionHandle;

void show_one(const ui::Ui& root, Id id, Vec2 point, float half_width, const Rect& viewport) {
  // Both handles pass through this one source location, so the id set next is what tells them
  // apart.
  ui::NodeBuilder b = root.node(std::source_location::current());
  b.id = id;
  Senses senses;
  senses.drag = true;
  senses.hover = true;
  style::Pin pin;
  pin.anchor = style::Anchor::TopLeft;
  // The pin counts from the viewport's corner: point.x 100 with viewport.min.x 10 and half_width 8
  // gives 82, centring a 16 px handle on the point.
  pin.offset_x = point.x - viewport.min.x - half_width;
  pin.offset_y = point.y - viewport.min.y;
  std::move(b)
      .kind(kHandleKind)
      .senses(senses)
      .layer(kHandleLayer)
      .access(access::AccessNode{})
      .style([&](style::Style s) {
        s.pin = pin;
        return s;
      })
      .show();
}

}  // namespace

SelectionHandles SelectionHandles::for_field(Id field) {
  return {Id::with(field, "selection start handle"), Id::with(field, "selection end handle")};
}

void SelectionHandles::show(const ui::Ui& ui, const Rect& at, std::uint8_t count,
                            const Rect& viewport) const {
  if (count == 0) return;
  float half_width = 0;
  read_state(ui.context, "selection handles", [&](StateView s) {
    // Without a fixed width in the theme half_width stays 0, and the handle's left edge sits at
    // the point.
    if (const style::Style* look = s.widget_style(style::WidgetKind::SelectionHandle)) {
      if (look->width && look->width->kind == layout::Size::Kind::Fixed) {
        half_width = look->width->value / 2;
      }
    }
  });
  const ui::Ui root = ui.at_root();
  show_one(root, start, at.min, half_width, viewport);
  if (count == 2) show_one(root, end, at.max, half_width, viewport);
}

}  // namespace tovu_ui::widget
