#include "tovu_ui/widget/collapsing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tovu_gfx/path/path_builder.h"
#include "tovu_ui/ui/node_builder.h"

namespace tovu_ui::widget {

using tovu_core::geom::Rect;

tovu_core::geom::Transform chevron_turn(float amount) {
  const float theta = amount * 90.0f * (std::numbers::pi_v<float> / 180.0f);
  return tovu_core::geom::Transform::rotate(theta);
}

void paint_chevron(tovu_gfx::Canvas& canvas, const Rect& rect, tovu_core::color::Color color) {
  // fmin skips a NaN side.
  const float s = std::fmin(rect.width(), rect.height());
  const float a = 0.3f * s;
  const float cx = (rect.min.x + rect.max.x) / 2;
  const float cy = (rect.min.y + rect.max.y) / 2;
  tovu_gfx::PathBuilder pb;
  pb.move_to(cx - a / 2, cy - a).line_to(cx + a / 2, cy).line_to(cx - a / 2, cy + a);
  tovu_gfx::StrokeStyle stroke;
  stroke.width = 0.1f * s;
  stroke.miter_limit = 4.0f;
  stroke.cap = tovu_gfx::LineCap::Round;
  stroke.join = tovu_gfx::LineJoin::Round;
  canvas.stroke(tovu_gfx::Paint::solid(color), tovu_gfx::Shape(pb.build()), stroke);
}

void show_chevron(const ui::Ui& ui, float amount) {
  // The colour is captured now; the theme's chevron kind may still restyle the node by state.
  const tovu_core::color::Color color = ui.tokens().text_muted;
  ui::NodeBuilder node = ui.node();
  node.inherit_state = true;
  std::move(node)
      .kind(style::WidgetKind::DisclosureChevron)
      .style([&](style::Style s) { return std::move(s.with_transform(chevron_turn(amount))); })
      .paint([color](ui::UiCanvas& canvas, Rect area, const Response&) {
        paint_chevron(canvas.canvas, area, color);
      })
      .show();
}

}  // namespace tovu_ui::widget
