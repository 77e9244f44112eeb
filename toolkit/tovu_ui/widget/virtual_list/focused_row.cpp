/*
 * Finds which list row holds the focus by climbing from the focused node to a child of the rows
 * node in the previous frame, then matching that child's id to a row index.
 */
#include "tovu_ui/widget/virtual_list/focused_row.h"

#include "tovu_ui/widget/state_view.h"
#include "tovu_ui/widget/virtual_list/list_state.h"

namespace tovu_ui::widget::virtual_list {

std::optional<std::uint64_t> focused_row(const ui::Ui& ui, Id rows,
                                         std::span<const scroll::RowRange> ranges) {
  const std::optional<Id> row =
      read_state(ui.context, "a virtual list's focus", [&](StateView s) -> std::optional<Id> {
        const std::optional<Id> focused = s.focused();
        const frame::RetainedFrame* kept = s.previous_frame();
        if (!focused || !kept) return std::nullopt;
        const frame::RetainedFrame& f = *kept;
        std::optional<NodeIndex> at = f.index_of(*focused);
        while (at) {
          const frame::Node& n = f.tree.nodes.at(*at);
          if (!n.parent) break;
          // A direct child of the rows node is the row, however deep the focus lies inside it.
          if (f.tree.nodes.at(*n.parent).id == rows) return n.id;
          at = n.parent;
        }
        return std::nullopt;
      });
  if (!row) return std::nullopt;
  // An id does not give its index back, so candidates are derived and compared; a row outside the
  // ranges yields nothing.
  for (const scroll::RowRange& r : ranges) {
    for (std::uint64_t i = r.start; i < r.end; ++i) {
      if (row_id(rows, i) == *row) return i;
    }
  }
  return std::nullopt;
}

}  // namespace tovu_ui::widget::virtual_list
