#pragma once

#include <cstdint>
#include <optional>

#include "tovu_ui/widget/table/events.h"

namespace tovu_ui::widget::table {

// What a table reports after its frame.
struct TableResponse {
  std::optional<std::uint64_t> activated;
  TableSelection selection;
  Response response;  // the table node's; changed when the sort or the selection changed
  std::optional<RowContext> context;
  std::optional<TableSort> sort;
  bool sort_changed = false;
  bool selection_changed = false;

  // The cursor row when it is selected, else the lowest selected row.
  std::optional<std::uint64_t> selected_row() const {
    if (selection.cursor && selection.selected.contains(*selection.cursor)) return selection.cursor;
    if (!selection.selected.empty()) return *selection.selected.begin();
    return std::nullopt;
  }
};

}  // namespace tovu_ui::widget::table
