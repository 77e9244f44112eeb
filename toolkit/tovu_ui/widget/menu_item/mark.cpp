#include "tovu_ui/widget/menu_item/mark.h"

#include "tovu_ui/ui/node_builder.h"

namespace tovu_ui::widget::menu_item::mark {

namespace {

using Kind = style::WidgetKind::Builtin;

// The theme's kinds by number: 5 the check mark, 6 its box, 7 its tick; 35 the radio mark, 36
// its dot.
constexpr Kind kCheck = static_cast<Kind>(5);
constexpr Kind kCheckBox = static_cast<Kind>(6);
constexpr Kind kCheckTick = static_cast<Kind>(7);
constexpr Kind kRadio = static_cast<Kind>(35);
constexpr Kind kRadioDot = static_cast<Kind>(36);

// A mark node looks hovered or pressed with its row and always selected, so the theme paints
// the tick or dot.
ui::NodeBuilder mark_node(const ui::Ui& ui, Kind kind) {
  ui::NodeBuilder b = ui.node();
  b.kind_ = kind;
  b.inherit_state = true;
  b.access_->selected = true;
  return b;
}

}  // namespace

void show_mark(const ui::Ui& ui, SlotKind kind, bool checked) {
  if (kind == SlotKind::Check && checked) {
    auto [r1, mark] = mark_node(ui, kCheck).begin();
    auto [r2, box] = mark_node(mark, kCheckBox).begin();
    mark_node(box, kCheckTick).show();
  } else if (kind == SlotKind::Radio && checked) {
    auto [r, mark] = mark_node(ui, kRadio).begin();
    mark_node(mark, kRadioDot).show();
  } else {
    const float slot = ui.tokens().space_xl;
    ui::NodeBuilder b = ui.node();
    b.style_->width = layout::Size::fixed(slot);
    b.style_->height = layout::Size::fixed(slot);
    std::move(b).show();
  }
}

}  // namespace tovu_ui::widget::menu_item::mark
