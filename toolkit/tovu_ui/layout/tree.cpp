#include "tovu_ui/layout/tree.h"

#include <fmt/core.h>

#include "tovu_ui/stop.h"

namespace tovu_ui::layout {

NodeId LayoutTree::push(const NodeInputs& inputs, NodeId parent, bool measured) {
  const NodeId id = next_id(parent);
  // Built from the inputs in place: no zeroed node copied over.
  nodes.emplace_back(inputs);
  link_last(parent, measured);
  return id;
}

NodeId LayoutTree::next_id(NodeId parent) const {
  if (nodes.size() >= kNone) stop_program("a layout tree holds at most u32::MAX nodes");
  const auto id = static_cast<NodeId>(nodes.size());
  if (parent != kNone && parent >= id) {
    stop_program(fmt::format("layout node parent {} out of range for {} nodes", parent, id));
  }
  return id;
}

NodeId LayoutTree::append(NodeId parent) {
  const NodeId id = next_id(parent);
  nodes.emplace_back();
  return id;
}

std::uint32_t LayoutTree::grid_record(NodeId node) {
  if (node >= nodes.size()) {
    stop_program(fmt::format("layout node {} out of range for {} nodes", node, nodes.size()));
  }
  if (nodes[node].grid != kNone) return nodes[node].grid;
  if (grid_count >= kNone) stop_program("a layout tree holds at most u32::MAX grids");
  const std::uint32_t index = grid_count++;
  if (index == grids.size()) {
    grids.emplace_back();
  } else {
    GridRecord& r = grids[index];
    r.tracks.columns.clear();
    r.tracks.rows.clear();
    r.tracks.implicit_row = Size::automatic();
    r.tracks.implicit_column = Size::automatic();
    r.first_item = r.item_count = r.first_track = r.column_count = r.row_count = 0;
  }
  nodes[node].grid = index;
  return index;
}

void LayoutTree::set_tracks(NodeId node, GridTracks&& tracks) {
  grids[grid_record(node)].tracks = std::move(tracks);
}

void LayoutTree::set_tracks(NodeId node, const GridTracks& tracks) {
  grids[grid_record(node)].tracks = tracks;
}

void LayoutTree::clear() {
  nodes.clear();
  lines.clear();
  grid_count = 0;
  areas.clear();
  area_nodes.clear();
  track_sizes.clear();
}

}  // namespace tovu_ui::layout
