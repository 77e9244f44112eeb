// Grid placement: every in-flow child of a grid gets its cells, explicit ones first, then the
// rest in flow order (sparse auto-placement: the cursor never moves back).
#include <algorithm>

#include "tovu_ui/layout/compute/pass.h"

namespace tovu_ui::layout {

namespace {
// Auto-placed in one cell: nothing reserved ahead of it and nothing it spans can be taken.
bool one_free_cell(const GridItem& item) {
  return !(item.column && item.row) && item.column_span <= 1 && item.row_span <= 1;
}
}  // namespace

void Pass::place_grid(NodeId id) {
  const std::uint32_t g = tree_.grid_record(id);
  auto& nodes = tree_.nodes;
  const bool transposed = nodes[id].grid_flow == GridFlow::Columns;
  const GridTracks& t = tree_.grids[g].tracks;
  const auto columns = static_cast<std::uint32_t>(t.columns.size());
  const auto rows = static_cast<std::uint32_t>(t.rows.size());
  const std::uint32_t lanes = transposed ? rows : columns, lines = transposed ? columns : rows;

  const auto first = static_cast<std::uint32_t>(tree_.areas.size());
  bool simple = !s_.plain;
  for (NodeId c = nodes[id].first_child; c != kNone; c = nodes[c].next_sibling) {
    if (nodes[c].absolute) continue;
    tree_.area_nodes.push_back(c);
    simple = simple && one_free_cell(nodes[c].grid_item);
  }
  const auto count = static_cast<std::uint32_t>(tree_.area_nodes.size()) - first;
  tree_.areas.resize(first + count);
  const NodeId* children = tree_.area_nodes.data() + first;
  GridArea* areas = tree_.areas.data() + first;

  std::uint32_t placed_lanes = 0, placed_lines = 0;
  if (simple) {
    // Every item takes the next cell in flow order, as the general route would put it.
    placed_lanes = std::max<std::uint32_t>(lanes, 1);
    placed_lines = std::max(lines, (count + placed_lanes - 1) / placed_lanes);
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint32_t lane = k % placed_lanes, line = k / placed_lanes;
      areas[k] = transposed ? GridArea{line, lane, 1, 1} : GridArea{lane, line, 1, 1};
    }
  } else {
    Placement& p = s_.placement;
    p.reset(lanes, lines, transposed);
    for (std::uint32_t k = 0; k < count; ++k) {
      const GridItem& item = nodes[children[k]].grid_item;
      if (item.column && item.row) areas[k] = p.reserve(item);
    }
    for (std::uint32_t k = 0; k < count; ++k) {
      const GridItem& item = nodes[children[k]].grid_item;
      if (!(item.column && item.row)) areas[k] = p.place_auto(item);
    }
    placed_lanes = p.lanes;
    placed_lines = p.lines;
  }

  GridRecord& rec = tree_.grids[g];
  rec.first_item = first;
  rec.item_count = count;
  rec.first_track = static_cast<std::uint32_t>(tree_.track_sizes.size());
  tree_.track_sizes.resize(tree_.track_sizes.size() + placed_lanes + placed_lines, 0.0f);
  rec.column_count = transposed ? placed_lines : placed_lanes;
  rec.row_count = transposed ? placed_lanes : placed_lines;
}

}  // namespace tovu_ui::layout
