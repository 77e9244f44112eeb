// The layout passes over a launcher-like screen of 2,000 nodes: 200 table rows, each a flex row
// holding a grid of text cells. Text is a stub measure (fixed advance per character), so this
// times the passes alone. The floor is one sweep that writes every node's rectangle from sizes
// it already knows.
#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "bench_report.h"
#include "test_support/alloc_counter.h"
#include "tovu_ui/layout/compute/pass.h"

int main() {
  using namespace tovu_ui::layout;
  LayoutTree tree;
  std::vector<int> chars;  // per node: characters of its text, 0 for containers

  NodeInputs root;
  root.kind = LayoutKind::Column;
  root.width = Size::fraction(1);
  root.height = Size::fraction(1);
  root.align_items = Align::Stretch;
  root.overflow = Overflow::Scroll;
  tree.push(root);
  chars.push_back(0);

  NodeInputs row;
  row.kind = LayoutKind::Row;
  row.inset = {4, 8, 4, 8};
  row.gap = 8;
  row.align_items = Align::Center;
  NodeInputs grid;
  grid.kind = LayoutKind::Grid;
  grid.width = Size::fraction(1);
  grid.gap = 6;
  NodeInputs cell;
  cell.align_self = Align::Center;
  for (int r = 0; r < 200; ++r) {
    const NodeId row_id = tree.push(row, 0);
    chars.push_back(0);
    const NodeId grid_id = tree.push(grid, row_id);
    chars.push_back(0);
    GridTracks tracks;
    tracks.columns = {Size::fixed(32), Size::fraction(2), Size::fraction(1), Size::automatic(),
                      Size::fixed(90), Size::fraction(1), Size::automatic(), Size::fixed(60)};
    tree.set_tracks(grid_id, std::move(tracks));
    for (int c = 0; c < 8; ++c) {
      tree.push(cell, grid_id, true);
      chars.push_back(4 + (r * 7 + c * 13) % 23);
    }
  }

  // Text-like content: 7 px a character, 16 px a line, words of 6 characters.
  auto measure = [&](NodeId n, std::optional<float> width) -> Vec2 {
    const float full = 7.0f * static_cast<float>(chars[n]);
    if (!width || *width >= full) return {full, chars[n] ? 16.0f : 0.0f};
    const float word = 42;
    const float line = std::max(word, *width);
    const float lines = std::ceil(full / line);
    return {std::min(full, line), 16 * lines};
  };

  PassScratch scratch;
  auto layout = [&] { run(tree, 0, measure, 1100, 720, scratch); };
  layout();
  const long before = static_cast<long>(test_support::allocations_so_far());
  layout();
  const long warm_allocations = static_cast<long>(test_support::allocations_so_far()) - before;

  // The floor: sizes known, one sweep placing every node below its previous sibling.
  std::vector<Vec2> sizes(tree.nodes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    sizes[i] = {tree.nodes[i].resolved_width, tree.nodes[i].resolved_height};
  }
  std::vector<Rect> rects(tree.nodes.size());
  auto floor = [&] {
    float y = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      rects[i] = {{0, y}, {sizes[i].x, y + sizes[i].y}};
      y += sizes[i].y * 0.01f;
    }
  };

  const double n = static_cast<double>(tree.nodes.size());
  const double ours = bench::seconds_per_call(layout) / n * 1e9;
  const double reference = bench::seconds_per_call(floor) / n * 1e9;
  bench::report(fmt::format("layout_passes_{}_nodes", tree.nodes.size()), ours, reference,
                "ns/node");
  fmt::print("  layout_passes: {} heap allocations per warm re-layout\n", warm_allocations);
  return rects[rects.size() / 2].max.y > 0 ? 0 : 1;
}
