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

namespace {

tovu_gfx::Path chevron_path(const Rect& rect) {
  // fmin skips a NaN side.
  const float s = std::fmin(rect.width(), rect.height());
  const float a = 0.3f * s;
  const float cx = (rect.min.x + rect.max.x) / 2;
  const float cy = (rect.min.y + rect.max.y) / 2;
  tovu_gfx::PathBuilder pb;
  pb.move_to(cx - a / 2, cy - a).line_to(cx + a / 2, cy).line_to(cx - a / 2, cy + a);
  return pb.build();
}

void stroke_chevron(tovu_gfx::Canvas& canvas, const Rect& rect, tovu_gfx::Path path,
                    tovu_core::color::Color color) {
  tovu_gfx::StrokeStyle stroke;
  stroke.width = 0.1f * std::fmin(rect.width(), rect.height());
  stroke.miter_limit = 4.0f;
  stroke.cap = tovu_gfx::LineCap::Round;
  stroke.join = tovu_gfx::LineJoin::Round;
  canvas.stroke(tovu_gfx::Paint::solid(color), tovu_gfx::Shape(std::move(path)), stroke);
}

// A chevron's outline, kept between frames while its node keeps its size: a warm frame draws it
// without building it again.
struct ChevronMemory {
  tovu_core::color::Color color;
  Rect area;
  std::optional<tovu_gfx::Path> path;
};

}  // namespace

void paint_chevron(tovu_gfx::Canvas& canvas, const Rect& rect, tovu_core::color::Color color) {
  stroke_chevron(canvas, rect, chevron_path(rect), color);
}

ui::PaintCallback chevron_painter(const ui::Ui& ui, Id node, tovu_core::color::Color color) {
  // The value lives on the heap under its id and is used every frame the node is built, so the
  // address holds for the paint, which runs while the node is committed.
  ChevronMemory* kept = ui.memory<ChevronMemory>(Id::with(node, "chevron outline"),
                                                 [&](ChevronMemory& m) {
                                                   m.color = color;
                                                   return &m;
                                                 });
  return [kept](ui::UiCanvas& canvas, Rect area, const Response&) {
    if (!kept->path || kept->area != area) {
      kept->path = chevron_path(area);
      kept->area = area;
    }
    stroke_chevron(canvas.canvas, area, *kept->path, kept->color);
  };
}

void show_chevron(const ui::Ui& ui, float amount) {
  // The colour is captured now; the theme's chevron kind may still restyle the node by state.
  const tovu_core::color::Color color = ui.tokens().text_muted;
  ui::NodeBuilder node = ui.node();
  node.inherit_state = true;
  const Id id = node.id;
  std::move(node)
      .kind(style::WidgetKind::DisclosureChevron)
      .style([&](style::Style s) { return std::move(s.with_transform(chevron_turn(amount))); })
      .paint(chevron_painter(ui, id, color))
      .show();
}

}  // namespace tovu_ui::widget
