#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "tovu_ui/widget/table/column.h"

namespace tovu_ui::widget::table {

// Which rows are selected, the fixed end of a Shift range and the row keys move from.
struct TableSelection {
  std::optional<std::uint64_t> anchor;
  std::optional<std::uint64_t> cursor;
  std::set<std::uint64_t> selected;

  // Every row, in multi mode with rows; a missing anchor and cursor become 0.
  bool select_all(std::uint64_t count, SelectionMode mode);
  void select_only(std::uint64_t row);
  void clear();
  // A click on the row with the modifiers held; whether anything changed.
  bool click(std::uint64_t row, SelectionMode mode, bool shift, bool command);
  // Drops rows, anchor and cursor at or beyond the count.
  void limit_to(std::uint64_t count);

  friend bool operator==(const TableSelection&, const TableSelection&) = default;
};

}  // namespace tovu_ui::widget::table
