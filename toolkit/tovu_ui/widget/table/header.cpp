/*
 * Fills the sort arrow of a table header. Painting asks a four-slot cache for the triangle's path:
 * a hit returns the path built earlier, a miss builds one and overwrites the slot filled longest
 * ago.
 */
#include "tovu_ui/widget/table/header.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "tovu_gfx/path/path_builder.h"

namespace tovu_ui::widget::table {

namespace {

tovu_gfx::Path arrow_path(const tovu_core::geom::Rect& rect, SortOrder order) {
  const tovu_core::geom::Vec2 c = rect.center();
  const float h = rect.height();
  const float s = (std::isnan(h) ? rect.width() : std::fmin(rect.width(), h)) / 2;
  // The sign of d flips the triangle about the centre. For a 10 by 6 rectangle s is 3: descending
  // puts the base at c.y - 1.5 and the tip at c.y + 1.5, ascending the reverse.
  const float d = order == SortOrder::Descending ? s : -s;
  const float base = c.y - d / 2;
  tovu_gfx::PathBuilder b;
  b.move_to(c.x - s, base);
  b.line_to(c.x + s, base);
  b.line_to(c.x, c.y + d / 2);
  b.close();
  return b.build();
}

}  // namespace

tovu_gfx::Path KeptArrows::path(const tovu_core::geom::Rect& rect, SortOrder order) {
  auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  const std::array<std::uint32_t, 4> key{bits(rect.min.x), bits(rect.min.y), bits(rect.max.x),
                                         bits(rect.max.y)};
  for (const Kept& k : kept_) {
    // An unfilled slot's default key could equal a real one, so the path's data is tested first.
    if (k.path.data && k.rect == key && k.order == order) return k.path;
  }
  Kept& slot = kept_[next_];
  next_ = (next_ + 1) % kept_.size();
  slot = Kept{key, order, arrow_path(rect, order)};
  return slot.path;
}

void paint_arrow(tovu_gfx::Canvas& canvas, KeptArrows& kept, const tovu_core::geom::Rect& rect,
                 SortOrder order, tovu_core::color::Color color) {
  canvas.fill(tovu_gfx::Paint::solid(color), tovu_gfx::Shape{kept.path(rect, order)});
}

}  // namespace tovu_ui::widget::table
