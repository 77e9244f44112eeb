/*
 * Assigns grid cells to items using a map with one byte per cell. A grid starts with reset(),
 * which sets the lane count and clears the map and the cursor. Fixed items are marked by reserve()
 * and the others fitted by place_auto(), which avoids just the cells marked so far, so fixed items
 * have to go first to be avoided. Both turn the item into lanes and lines and turn the result
 * back, so one search serves both flow directions.
 */
#include "tovu_ui/layout/grid/placement.h"

#include <algorithm>

namespace tovu_ui::layout {

void Placement::reset(std::uint32_t lane_count, std::uint32_t line_count, bool flows_by_columns) {
  // At least one lane, because reserve() computes `lanes - 1` in unsigned arithmetic.
  lanes = std::max<std::uint32_t>(lane_count, 1);
  lines = line_count;
  cells.assign(static_cast<std::size_t>(lanes) * lines, 0);
  cursor_lane = cursor_line = 0;
  transposed = flows_by_columns;
}

Placement::Oriented Placement::orient(const GridItem& item) const {
  // A missing coordinate reads as 0, which does no harm in place_auto(), as it uses the spans
  // alone. A span of 0 counts as 1.
  const std::uint32_t column = item.column.value_or(0), row = item.row.value_or(0);
  const std::uint32_t column_span = std::max<std::uint32_t>(item.column_span, 1);
  const std::uint32_t row_span = std::max<std::uint32_t>(item.row_span, 1);
  if (transposed) return {row, column, row_span, column_span};
  return {column, row, column_span, row_span};
}

GridArea Placement::area(std::uint32_t lane, std::uint32_t line, std::uint32_t lane_span,
                         std::uint32_t line_span) const {
  if (transposed) return {line, lane, line_span, lane_span};
  return {lane, line, lane_span, line_span};
}

void Placement::grow_to(std::uint32_t line_count) {
  if (line_count <= lines) return;
  lines = line_count;
  // Cells are stored line by line, so adding lines at the end leaves marked cells where they are.
  cells.resize(static_cast<std::size_t>(lanes) * lines, 0);
}

void Placement::occupy(std::uint32_t lane, std::uint32_t line, std::uint32_t lane_span,
                       std::uint32_t line_span) {
  for (std::uint32_t l = line; l < line + line_span; ++l) {
    // The caller must have grown the map and cut the span to the lanes, or this writes past the
    // end or into the next line.
    std::fill_n(cells.begin() + static_cast<std::ptrdiff_t>(std::size_t{l} * lanes + lane),
                lane_span, std::uint8_t{1});
  }
}

bool Placement::free_at(std::uint32_t lane, std::uint32_t line, std::uint32_t lane_span,
                        std::uint32_t line_span) const {
  // Lines beyond the map count as free, so the search in place_auto() ends at the latest just past
  // the last line.
  const std::uint32_t end = std::min(line + line_span, lines);
  for (std::uint32_t l = line; l < end; ++l) {
    const std::uint8_t* row = cells.data() + std::size_t{l} * lanes;
    for (std::uint32_t a = lane; a < lane + lane_span; ++a) {
      if (row[a]) return false;
    }
  }
  return true;
}

GridArea Placement::reserve(const GridItem& item) {
  Oriented o = orient(item);
  // With 4 lanes, lane 9 becomes lane 3, and a span of 2 there is cut to 1.
  const std::uint32_t lane = std::min(o.lane, lanes - 1);
  const std::uint32_t lane_span = std::min(o.lane_span, lanes - lane);
  grow_to(o.line + o.line_span);
  occupy(lane, o.line, lane_span, o.line_span);
  return area(lane, o.line, lane_span, o.line_span);
}

GridArea Placement::place_auto(const GridItem& item) {
  Oriented o = orient(item);
  const std::uint32_t lane_span = std::min(o.lane_span, lanes);
  std::uint32_t lane = cursor_lane, line = cursor_line;
  // The cursor may stand just past the last lane: after an item in lane 2 of 3 it is 3, so the
  // next one starts on a new line.
  if (lane + lane_span > lanes) {
    lane = 0;
    ++line;
  }
  while (!free_at(lane, line, lane_span, o.line_span)) {
    if (lane + 1 + lane_span > lanes) {
      lane = 0;
      ++line;
    } else {
      ++lane;
    }
  }
  grow_to(line + o.line_span);
  occupy(lane, line, lane_span, o.line_span);
  cursor_lane = lane + lane_span;
  cursor_line = line;
  return area(lane, line, lane_span, o.line_span);
}

}  // namespace tovu_ui::layout
