#include "tovu_ui/widget/table/header.h"

#include <cmath>

#include "tovu_gfx/path/path_builder.h"

namespace tovu_ui::widget::table {

void paint_arrow(tovu_gfx::Canvas& canvas, const tovu_core::geom::Rect& rect, SortOrder order,
                 tovu_core::color::Color color) {
  const tovu_core::geom::Vec2 c = rect.center();
  const float h = rect.height();
  const float s = (std::isnan(h) ? rect.width() : std::fmin(rect.width(), h)) / 2;
  const float d = order == SortOrder::Descending ? s : -s;
  const float base = c.y - d / 2;
  tovu_gfx::PathBuilder b;
  b.move_to(c.x - s, base);
  b.line_to(c.x + s, base);
  b.line_to(c.x, c.y + d / 2);
  b.close();
  canvas.fill(tovu_gfx::Paint::solid(color), tovu_gfx::Shape{b.build()});
}

}  // namespace tovu_ui::widget::table
