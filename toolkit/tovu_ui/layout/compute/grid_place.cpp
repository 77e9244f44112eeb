// Grid placement: every in-flow child of a grid gets its cells, explicit ones first, then the
// rest in flow order (sparse auto-placement: the cursor never moves back).
#include "tovu_ui/layout/compute/pass.h"

namespace tovu_ui::layout {

void Pass::place_grid(NodeId id) {
  const std::uint32_t g = tree_.grid_record(id);
  const Node& n = tree_.nodes[id];
  const bool transposed = n.grid_flow == GridFlow::Columns;
  {
    const GridTracks& t = tree_.grids[g].tracks;
    const auto columns = static_cast<std::uint32_t>(t.columns.size());
    const auto rows = static_cast<std::uint32_t>(t.rows.size());
    s_.placement.reset(transposed ? rows : columns, transposed ? columns : rows, transposed);
  }

  collect_children(id);
  const auto first = static_cast<std::uint32_t>(tree_.areas.size());
  tree_.areas.resize(first + s_.children.size());
  for (std::size_t k = 0; k < s_.children.size(); ++k) {
    const GridItem& item = tree_.nodes[s_.children[k]].grid_item;
    if (item.column && item.row) tree_.areas[first + k] = s_.placement.reserve(item);
  }
  for (std::size_t k = 0; k < s_.children.size(); ++k) {
    const GridItem& item = tree_.nodes[s_.children[k]].grid_item;
    if (!(item.column && item.row)) tree_.areas[first + k] = s_.placement.place_auto(item);
  }

  GridRecord& rec = tree_.grids[g];
  const Placement& p = s_.placement;
  rec.first_item = first;
  rec.first_track = static_cast<std::uint32_t>(tree_.track_sizes.size());
  tree_.track_sizes.resize(tree_.track_sizes.size() + p.lanes + p.lines, 0.0f);
  rec.column_count = transposed ? p.lines : p.lanes;
  rec.row_count = transposed ? p.lanes : p.lines;
}

}  // namespace tovu_ui::layout
