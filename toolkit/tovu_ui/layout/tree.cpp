/*
 * Builds the flat node list that layout works on, and compares node inputs between layouts. A node
 * is checked against its parent, added at the end and then linked; grid records are attached on
 * request. Writes move `stamp` on, and clearing keeps the grid records for the next layout to take
 * over.
 */
#include "tovu_ui/layout/tree.h"

#include <fmt/core.h>

#include <cstring>

#include "tovu_ui/stop.h"

namespace tovu_ui::layout {

bool same_inputs(const NodeInputs& a, const NodeInputs& b) {
  // A field added to the inputs must be compared here too.
  static_assert(sizeof(NodeInputs) == 140);
  // Equal bytes settle it at once. Unequal ones may lie only in padding or in an empty
  // optional's value, copied from wherever the style had them: then the fields decide.
  if (std::memcmp(&a, &b, sizeof(NodeInputs)) == 0) return true;
  const GridItem& ga = a.grid_item;
  const GridItem& gb = b.grid_item;
  // Every field is read whatever the outcome: no early exit to mispredict.
  bool same = same_bits(a.min_width, b.min_width) & same_bits(a.max_width, b.max_width) &
              same_bits(a.min_height, b.min_height) & same_bits(a.max_height, b.max_height) &
              same_bits(a.aspect_ratio, b.aspect_ratio);
  same &= same_bits(a.width, b.width) & same_bits(a.height, b.height);
  // Optionals compare by presence as well: an unset column differs from column 0.
  same &= (ga.column == gb.column) & (ga.row == gb.row) & (ga.column_span == gb.column_span) &
          (ga.row_span == gb.row_span);
  same &= (a.absolute == b.absolute) & (a.anchor == b.anchor) & same_bits(a.offset, b.offset);
  same &= same_bits(a.inset.top, b.inset.top) & same_bits(a.inset.right, b.inset.right) &
          same_bits(a.inset.bottom, b.inset.bottom) & same_bits(a.inset.left, b.inset.left);
  same &= same_bits(a.margin.top, b.margin.top) & same_bits(a.margin.right, b.margin.right) &
          same_bits(a.margin.bottom, b.margin.bottom) & same_bits(a.margin.left, b.margin.left);
  same &= same_bits(a.gap, b.gap) & same_bits(a.line_gap, b.line_gap) &
          same_bits(a.scroll_offset, b.scroll_offset);
  same &= (a.grid_flow == b.grid_flow) & (a.wrap == b.wrap) & (a.overflow == b.overflow) &
          (a.kind == b.kind) & (a.align_items == b.align_items) &
          (a.justify_items == b.justify_items) & (a.align_self == b.align_self) &
          (a.justify_self == b.justify_self) & (a.justify_content == b.justify_content) &
          (a.align_content == b.align_content);
  return same;
}

NodeId LayoutTree::push(const NodeInputs& inputs, NodeId parent, bool measured) {
  const NodeId id = next_id(parent);
  // Built from the inputs in place: no zeroed node copied over.
  nodes.emplace_back(inputs);
  // Must follow the emplace: it takes the last node as the child and reads its `absolute` for the
  // parent.
  link_last(parent, measured);
  return id;
}

NodeId LayoutTree::next_id(NodeId parent) const {
  if (nodes.size() >= kNone) stop_program("a layout tree holds at most u32::MAX nodes");
  const auto id = static_cast<NodeId>(nodes.size());
  // A parent must already be in the list, which keeps index order top-down: with 3 nodes the next
  // id is 3, and parent 3, the node itself, is refused.
  if (parent != kNone && parent >= id) {
    stop_program(fmt::format("layout node parent {} out of range for {} nodes", parent, id));
  }
  return id;
}

// Leaves the node unlinked, so that push_with can fill its inputs before link_last reads them.
NodeId LayoutTree::append(NodeId parent) {
  const NodeId id = next_id(parent);
  nodes.emplace_back();
  return id;
}

std::uint32_t LayoutTree::grid_record(NodeId node) {
  if (node >= nodes.size()) {
    stop_program(fmt::format("layout node {} out of range for {} nodes", node, nodes.size()));
  }
  // Moves on even when the record exists, as set_tracks writes tracks through the returned index.
  ++stamp;
  if (nodes[node].grid != kNone) return nodes[node].grid;
  if (grid_count >= kNone) stop_program("a layout tree holds at most u32::MAX grids");
  const std::uint32_t index = grid_count++;
  // `grid_count` never passes `grids.size()`. After a layout with 3 grids and a clear, the first
  // three requests reuse records 0 to 2 and the fourth adds one.
  if (index == grids.size()) {
    grids.emplace_back();
  } else {
    // A reused record still holds an earlier layout's values, so each is reset; clearing the lists
    // keeps their capacity.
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
  // Counted on, not reset, so a stamp kept from before the clear no longer matches.
  ++stamp;
  nodes.clear();
  lines.clear();
  // The records stay in `grids` as spares; no node refers to them once `nodes` is empty.
  grid_count = 0;
  areas.clear();
  area_nodes.clear();
  track_sizes.clear();
}

}  // namespace tovu_ui::layout
