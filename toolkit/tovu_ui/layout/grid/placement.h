#pragma once

#include <cstdint>
#include <vector>

#include "tovu_ui/layout/node.h"

namespace tovu_ui::layout {

// Cell occupancy of one grid while its children are placed. It works in lanes (the fixed
// direction) and lines (the direction that grows): lanes are columns, or rows when the grid
// flows by columns (transposed).
struct Placement {
  std::vector<std::uint8_t> cells;  // line after line: (lane, line) is line * lanes + lane
  std::uint32_t lanes = 1;
  std::uint32_t lines = 0;
  std::uint32_t cursor_lane = 0;
  std::uint32_t cursor_line = 0;
  bool transposed = false;

  // Starts over for a grid, keeping the storage.
  void reset(std::uint32_t lane_count, std::uint32_t line_count, bool flows_by_columns);
  // An item with both coordinates: pulled into the lanes, may overlap others.
  GridArea reserve(const GridItem& item);
  // The first free spot at or after the cursor, in flow order; holes behind it stay empty.
  GridArea place_auto(const GridItem& item);

 private:
  struct Oriented {
    std::uint32_t lane, line, lane_span, line_span;
  };
  Oriented orient(const GridItem& item) const;
  GridArea area(std::uint32_t lane, std::uint32_t line, std::uint32_t lane_span,
                std::uint32_t line_span) const;
  void grow_to(std::uint32_t line_count);
  void occupy(std::uint32_t lane, std::uint32_t line, std::uint32_t lane_span,
              std::uint32_t line_span);
  bool free_at(std::uint32_t lane, std::uint32_t line, std::uint32_t lane_span,
               std::uint32_t line_span) const;
};

}  // namespace tovu_ui::layout
