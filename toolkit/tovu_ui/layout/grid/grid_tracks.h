#pragma once

#include <cstdint>
#include <vector>

#include "tovu_ui/layout/size.h"

namespace tovu_ui::layout {

// The track sizes of a grid; tracks beyond a list take the axis's implicit size.
struct GridTracks {
  std::vector<Size> columns;
  std::vector<Size> rows;
  Size implicit_row = Size::automatic();
  Size implicit_column = Size::automatic();

  GridTracks with_rows(std::vector<Size> sizes) && {
    rows = std::move(sizes);
    return std::move(*this);
  }

  // Track t of an axis: 0 columns, 1 rows.
  Size track(int axis, std::uint32_t t) const {
    const auto& list = axis == 0 ? columns : rows;
    if (t < list.size()) return list[t];
    return axis == 0 ? implicit_column : implicit_row;
  }
};

}  // namespace tovu_ui::layout
