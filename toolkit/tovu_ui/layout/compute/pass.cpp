/*
 * Runs one layout in sweeps over a flat node list: widths, then heights, then rectangles. For each
 * axis a backward sweep gathers content sizes from children to parents, and a forward sweep hands
 * final sizes from parents to children. Heights come second because measured content and wrapped
 * rows depend on final widths. The sweeps pass lines, grid areas and tracks to one another through
 * shared lists in the tree and scratch, which is why a run empties them first.
 */
#include "tovu_ui/layout/compute/pass.h"

#include <fmt/core.h>

#include "tovu_ui/layout/compute/axis.h"
#include "tovu_ui/stop.h"

namespace tovu_ui::layout {

void Pass::run(NodeId root, float viewport_width, float viewport_height) {
  auto& nodes = tree_.nodes;
  if (root >= nodes.size()) {
    stop_program(fmt::format("layout root {} out of range for {} nodes", root, nodes.size()));
  }
  tree_.lines.clear();
  tree_.areas.clear();
  tree_.area_nodes.clear();
  tree_.track_sizes.clear();
  s_.demands_kept.clear();
  s_.tracks_kept.clear();
  // Parents come before children, so one forward sweep settles who belongs to the root.
  const auto count = static_cast<NodeId>(nodes.size());
  for (NodeId i = 0; i < count; ++i) {
    Node& n = nodes[i];
    n.live = i == root || (n.parent != kNone && nodes[n.parent].live);
    if (!n.live) n.clear_results();
  }

  for (NodeId i = count; i-- > 0;) {
    if (!nodes[i].live) continue;
    // Placement comes first because it gives the grid the record that record_of() insists on.
    if (nodes[i].kind == LayoutKind::Grid) place_grid(i);
    intrinsic(i, 0);
  }
  nodes[root].resolved_width = root_size(root, 0, viewport_width);
  // Descendants have higher indices than the root, so the forward sweeps can start there.
  for (NodeId i = root; i < count; ++i) {
    if (nodes[i].live) size_children(i, 0);
  }
  for (NodeId i = count; i-- > 0;) {
    if (nodes[i].live) intrinsic(i, 1);
  }
  nodes[root].resolved_height = root_size(root, 1, viewport_height);
  for (NodeId i = root; i < count; ++i) {
    if (nodes[i].live) size_children(i, 1);
  }
  Node& r = nodes[root];
  const Vec2 at{axis::lead(r.margin, 0), axis::lead(r.margin, 1)};
  r.rect = {at, at + Vec2{r.resolved_width, r.resolved_height}};
  for (NodeId i = root; i < count; ++i) {
    if (nodes[i].live) place_children(i);
  }
}

void Pass::collect_children(NodeId node) {
  s_.children.clear();
  for (NodeId c = tree_.nodes[node].first_child; c != kNone; c = tree_.nodes[c].next_sibling) {
    if (!tree_.nodes[c].absolute) s_.children.push_back(c);
  }
}

const GridRecord& Pass::record_of(NodeId grid) const {
  const std::uint32_t g = tree_.nodes[grid].grid;
  if (g == kNone) stop_program("a grid gets its record when pass 1 places it");
  return tree_.grids[g];
}

std::span<const NodeId> Pass::grid_children(const GridRecord& rec) const {
  return {tree_.area_nodes.data() + rec.first_item, rec.item_count};
}

std::uint32_t line_length(std::span<const FlexItem> items, float available, float gap) {
  if (items.empty()) return 0;
  // The first item is taken unchecked, however long it is, so a caller's wrapping loop always
  // moves on.
  float total = items[0].clamped_basis();
  for (std::size_t k = 1; k < items.size(); ++k) {
    total += gap + items[k].clamped_basis();
    // The small allowance keeps rounding from breaking a line that just fits. With 100 available,
    // gap 10 and items 40, 50 and 30, the second brings the total to 100 and stays; the third
    // would make 140, so the result is 2.
    if (total > available + 0.001f) return static_cast<std::uint32_t>(k);
  }
  return static_cast<std::uint32_t>(items.size());
}

void run(LayoutTree& tree, NodeId root, MeasureFn measure, float viewport_width,
         float viewport_height, PassScratch& scratch) {
  Pass(tree, measure, scratch).run(root, viewport_width, viewport_height);
}

void run(LayoutTree& tree, NodeId root, MeasureFn measure, float viewport_width,
         float viewport_height) {
  PassScratch scratch;
  run(tree, root, measure, viewport_width, viewport_height, scratch);
}

}  // namespace tovu_ui::layout
