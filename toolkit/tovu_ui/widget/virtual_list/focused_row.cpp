#include "tovu_ui/widget/virtual_list/focused_row.h"

#include "tovu_ui/widget/virtual_list/list_state.h"

namespace tovu_ui::widget::virtual_list {

std::optional<std::uint64_t> focused_row(const ui::Ui& ui, Id rows,
                                         std::span<const scroll::RowRange> ranges) {
  auto s = ui.context.shared().borrow();
  const std::optional<Id> focused = s->interaction.focus.focused;
  if (!focused || !s->retained) return std::nullopt;
  const frame::RetainedFrame& f = *s->retained;
  std::optional<NodeIndex> at = f.index_of(*focused);
  std::optional<Id> row;
  while (at) {
    const frame::Node& n = f.tree.nodes.at(*at);
    if (!n.parent) break;
    if (f.tree.nodes.at(*n.parent).id == rows) {
      row = n.id;
      break;
    }
    at = n.parent;
  }
  if (!row) return std::nullopt;
  for (const scroll::RowRange& r : ranges) {
    for (std::uint64_t i = r.start; i < r.end; ++i) {
      if (row_id(rows, i) == *row) return i;
    }
  }
  return std::nullopt;
}

}  // namespace tovu_ui::widget::virtual_list
