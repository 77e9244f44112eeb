#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "tovu_gfx/display/canvas.h"
#include "tovu_ui/widget/table/column.h"

namespace tovu_ui::widget::table {

// The arrow is painted in every frame at the place it had: the last few are kept by their
// rectangle (bit for bit) and order, so a frame shares the path made before.
class KeptArrows {
 public:
  tovu_gfx::Path path(const tovu_core::geom::Rect& rect, SortOrder order);

 private:
  struct Kept {
    std::array<std::uint32_t, 4> rect{};
    SortOrder order = SortOrder::Ascending;
    tovu_gfx::Path path;
  };
  std::array<Kept, 4> kept_{};
  std::size_t next_ = 0;
};

// The sort arrow: a triangle 2s wide and s high, s half the rectangle's smaller side; up for
// ascending, down for descending.
void paint_arrow(tovu_gfx::Canvas& canvas, KeptArrows& kept, const tovu_core::geom::Rect& rect,
                 SortOrder order, tovu_core::color::Color color);

}  // namespace tovu_ui::widget::table
