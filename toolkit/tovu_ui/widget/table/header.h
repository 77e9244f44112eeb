#pragma once

#include "tovu_gfx/display/canvas.h"
#include "tovu_ui/widget/table/column.h"

namespace tovu_ui::widget::table {

// The sort arrow: a triangle 2s wide and s high, s half the rectangle's smaller side; up for
// ascending, down for descending.
void paint_arrow(tovu_gfx::Canvas& canvas, const tovu_core::geom::Rect& rect, SortOrder order,
                 tovu_core::color::Color color);

}  // namespace tovu_ui::widget::table
