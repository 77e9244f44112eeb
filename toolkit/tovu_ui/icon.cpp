/*
 * Fits an icon's path into a target rectangle and hands it to the canvas as a fill or a stroke.
 */
#include "tovu_ui/icon.h"

#include <cmath>

namespace tovu_ui {

using tovu_core::geom::Transform;

void Icon::paint(tovu_gfx::Canvas& canvas, const tovu_core::geom::Rect& rect,
                 const tovu_gfx::Paint& paint) const {
  float sx = rect.width() / view_box.width();
  float sy = rect.height() / view_box.height();
  // The smaller ratio, ignoring one that is NaN.
  float s = std::isnan(sx) ? sy : std::isnan(sy) ? sx : std::min(sx, sy);
  // The negated test also returns on NaN, which is what `s` holds when both ratios are NaN.
  if (!(s > 0) || !std::isfinite(s)) return;
  tovu_core::geom::Vec2 c = rect.center();
  // Puts the view box's centre on the rectangle's. A 24 by 24 box from the origin in a 48 by 24
  // rectangle has s = 1, so tx = 24 - 12 - 0 = 12.
  float tx = c.x - s * view_box.width() / 2 - s * view_box.min.x;
  float ty = c.y - s * view_box.height() / 2 - s * view_box.min.y;
  tovu_gfx::Path placed = path.transform(Transform{s, 0, 0, s, tx, ty});
  if (!stroke_width) {
    canvas.fill(paint, tovu_gfx::Shape{std::move(placed)});
    return;
  }
  tovu_gfx::StrokeStyle style;
  style.width = *stroke_width * s;
  style.miter_limit = 4;
  style.cap = tovu_gfx::LineCap::Round;
  style.join = tovu_gfx::LineJoin::Round;
  canvas.stroke(paint, tovu_gfx::Shape{std::move(placed)}, std::move(style));
}

}  // namespace tovu_ui
