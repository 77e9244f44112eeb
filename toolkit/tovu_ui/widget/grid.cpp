#include "tovu_ui/widget/grid.h"

namespace tovu_ui::widget {

OpenedContainer Grid::begin() && {
  layout::GridTracks tracks;
  tracks.columns = std::move(column_sizes);
  tracks.rows = std::move(row_sizes);
  grid_tracks = std::move(tracks);
  // The layout reads a grid's column gap from the gap and its row gap from the cross gap.
  if (column_gap_) own_style.gap = *column_gap_;
  if (row_gap_) own_style.cross_gap = *row_gap_;
  return open_node();
}

}  // namespace tovu_ui::widget

namespace tovu_ui::ui {

widget::Grid Ui::grid(std::source_location loc) const {
  return widget::Grid(*this, counted_id(loc));
}

}  // namespace tovu_ui::ui
