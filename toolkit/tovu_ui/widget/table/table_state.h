#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tovu_core/id.h"
#include "tovu_ui/layout/grid/grid_tracks.h"
#include "tovu_ui/layout/size.h"
#include "tovu_ui/scroll/row_plan.h"
#include "tovu_ui/widget/table/selection.h"

namespace tovu_ui::widget::table {

using tovu_core::Id;

// A resizer drag in progress.
struct ColumnResize {
  bool active = false;
  std::uint64_t column = 0;
  float start_width = 0;
  float moved = 0;
};

// A fit-content cell as a pass built it: the pass reads its content width back at its end.
struct BuiltCell {
  std::uint64_t row = 0;
  std::uint64_t column = 0;
  Id id;
};

// The widest content a fit-content column showed last frame, header included.
struct ColumnWidest {
  std::uint64_t column = 0;
  float width = 0;
};

// What a table remembers between frames, under `memory_id` of its id.
struct TableState {
  TableSelection selection;
  ColumnResize resize;
  std::vector<std::optional<float>> user_widths;
  std::vector<float> content_widths;  // the widest content seen; only grows
  std::vector<float> resolved_widths;
  std::optional<TableSort> sort;
  scroll::RowRange visible_rows;  // built by the latest finished frame
  bool sort_seeded = false;
  // The last frame's track lists, handed back when it ended: the next frame reuses their room.
  std::vector<layout::Size> kept_tracks;
  layout::GridTracks kept_row_tracks;
  std::vector<BuiltCell> kept_fit_cells;
  std::vector<ColumnWidest> kept_widest;

  static Id memory_id(Id table) { return Id::with(table, "table state"); }
  // The width lists, exactly one entry per column.
  void fit_to_columns(std::size_t n) {
    user_widths.resize(n);
    content_widths.resize(n, 0.0f);
  }
};

}  // namespace tovu_ui::widget::table
