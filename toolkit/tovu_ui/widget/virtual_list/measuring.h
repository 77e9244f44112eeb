#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "tovu_ui/widget/virtual_list/row_source.h"

namespace tovu_ui::widget::virtual_list {

// The frame's first build: the anchor becomes the one to hold still, nothing shifted yet.
void begin_frame(const ui::Ui& ui, Id list);
// Reads the heights the rows of the latest build got in the previous frame's layout.
void learn_row_heights(const ui::Ui& ui, Id list, const RowSource& source);
// Moves the scroll offset by how far the anchor row's top moved since the frame began.
void keep_anchor_still(const ui::Ui& ui, Id list, const RowSource& source);

// A measured row: its index and its laid-out height.
struct MeasuredRow {
  std::uint64_t row = 0;
  float height = 0;
};
// Stores the measurements that differ from what is known by more than the tolerance (a first
// measurement always counts).
void store_heights(scroll::RowHeights& heights, std::span<const MeasuredRow> measured,
                   float tolerance);

}  // namespace tovu_ui::widget::virtual_list
