/*
 * Applies clicks and bulk changes to a table's selected rows, moving the anchor and cursor along
 * with them. Operations that report a change compare the whole record with a copy taken first, so
 * a cursor move alone counts.
 */
#include "tovu_ui/widget/table/selection.h"

#include <algorithm>

namespace tovu_ui::widget::table {

bool TableSelection::select_all(std::uint64_t count, SelectionMode mode) {
  if (mode != SelectionMode::Multi || count == 0) return false;
  const TableSelection before = *this;
  for (std::uint64_t r = 0; r < count; ++r) selected.insert(r);
  if (!anchor) anchor = 0;
  if (!cursor) cursor = 0;
  return !(before == *this);
}

void TableSelection::select_only(std::uint64_t row) {
  selected = {row};
  anchor = cursor = row;
}

void TableSelection::clear() {
  *this = TableSelection{};
}

bool TableSelection::click(std::uint64_t row, SelectionMode mode, bool shift, bool command) {
  const TableSelection before = *this;
  switch (mode) {
    case SelectionMode::None:
      return false;
    case SelectionMode::Single:
      if (command && selected.contains(row)) {
        // The cursor stays on the deselected row, while the anchor goes with the selection.
        selected.clear();
        anchor.reset();
        cursor = row;
      } else {
        select_only(row);
      }
      break;
    case SelectionMode::Multi:
      if (shift) {
        // The anchor stays put, so successive Shift clicks pivot on it: from 5, clicking 2 selects
        // 2 to 5, then clicking 8 selects 5 to 8. With command held, the earlier rows stay too.
        const std::uint64_t from = anchor.value_or(row);
        if (!command) selected.clear();
        for (std::uint64_t r = std::min(row, from); r <= std::max(row, from); ++r)
          selected.insert(r);
        anchor = from;
        cursor = row;
      } else if (command) {
        // Erasing returns 0 when the row was not selected, which makes this a toggle.
        if (!selected.erase(row)) selected.insert(row);
        anchor = cursor = row;
      } else {
        select_only(row);
      }
      break;
  }
  return !(before == *this);
}

void TableSelection::limit_to(std::uint64_t count) {
  // The set is ordered, so one cut drops the tail; a count of 0 empties it.
  selected.erase(selected.lower_bound(count), selected.end());
  if (anchor && *anchor >= count) anchor.reset();
  if (cursor && *cursor >= count) cursor.reset();
}

}  // namespace tovu_ui::widget::table
