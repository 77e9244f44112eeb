// Laying out a launcher-like frame of 2,000 nodes (200 table rows, each a flex row holding a grid
// of text cells) through the bridge. Warm: the same tree again with a warm text cache and the
// layout tree's storage reused. Cold: a fresh text context and layout tree, so every cell is
// shaped and every list grown again. Unchanged: the same frame through the memo beside the frame
// its last layout made, which hands that layout back without running the passes.
#include <fmt/core.h>

#include <string>

#include "bench_report.h"
#include "test_support/alloc_counter.h"
#include "tovu_ui/layout_bridge.h"

namespace {

using namespace tovu_ui;
using layout::Size;

frame::FrameTree build() {
  frame::FrameTree tree;

  auto add = [&](frame::Node n, std::optional<NodeIndex> parent) {
    n.parent = parent;
    tree.nodes.push_back(std::move(n));
    const auto i = static_cast<NodeIndex>(tree.nodes.size() - 1);
    if (parent) tree.nodes[*parent].children.push_back(i);
    return i;
  };

  frame::Node root;
  root.style.edit().width = Size::fraction(1);
  root.style.edit().height = Size::fraction(1);
  root.style.edit().align_items = style::Align::Stretch;
  root.scroll_motion = 0;
  add(std::move(root), std::nullopt);

  const char* words[] = {"Geometry", "2.206", "Vanilla", "modded",   "Last played", "yesterday",
                         "1.2 GB",   "Ready", "Update",  "instance", "saves",       "backup"};
  for (int r = 0; r < 200; ++r) {
    frame::Node row;
    row.kind = style::WidgetKind::TableRow;
    row.style.edit().direction = style::Direction::Row;
    row.style.edit().padding = {4, 8, 4, 8};
    row.style.edit().gap = 8;
    row.style.edit().align_items = style::Align::Center;
    const auto row_id = add(std::move(row), NodeIndex{0});

    frame::Node grid;
    grid.style.edit().direction = style::Direction::Grid;
    grid.style.edit().width = Size::fraction(1);
    grid.style.edit().gap = 6;
    grid.grid_tracks = std::make_unique<layout::GridTracks>();
    grid.grid_tracks->columns = {Size::fixed(32),   Size::fraction(2), Size::fraction(1),
                                 Size::automatic(), Size::fixed(90),   Size::fraction(1),
                                 Size::automatic(), Size::fixed(60)};
    const auto grid_id = add(std::move(grid), row_id);
    for (int c = 0; c < 8; ++c) {
      frame::Node cell;
      cell.kind = style::WidgetKind::TableCell;
      std::string s = words[(r * 7 + c * 13) % 12];
      s += ' ';
      s += std::to_string(r);
      cell.content = frame::content::Text{s, c % 3 != 0};
      add(std::move(cell), grid_id);
    }
  }
  return tree;
}

}  // namespace

int main() {
  const frame::FrameTree tree = build();

  const Rect viewport = Rect::from_xywh(0, 0, 1100, 720);
  auto text = tovu_text::TextContext::create();
  layout::LayoutTree layout_tree;
  layout::PassScratch scratch;
  std::size_t sink = 0;
  frame::LaidOut laid_out;  // the pass cycle hands back the replaced frame's lists the same way
  auto warm = [&] {
    layout_bridge::layout_frame(tree, viewport, text, layout_tree, scratch, 1, laid_out);
    sink += laid_out.rects.rects.size();
  };
  auto cold = [&] {
    auto fresh_text = tovu_text::TextContext::create();
    layout::LayoutTree fresh_tree;
    layout::PassScratch fresh_scratch;
    sink += layout_bridge::layout_frame(tree, viewport, fresh_text, fresh_tree, fresh_scratch, 1)
                .rects.rects.size();
  };

  warm();
  const long before = static_cast<long>(test_support::allocations_so_far());
  warm();
  const long warm_allocations = static_cast<long>(test_support::allocations_so_far()) - before;

  const double ours = bench::seconds_per_call(warm) * 1e6;
  const double reference = bench::seconds_per_call(cold) * 1e6;
  bench::report(fmt::format("layout_frame_{}_nodes_warm_vs_cold", tree.nodes.size()), ours,
                reference, "us");
  fmt::print(
      "  layout_frame: {} heap allocations per warm re-layout (into the last frame's lists)\n",
      warm_allocations);

  // Unchanged: the same frame again with the memo and the frame the last layout made, as a
  // window lays out a frame where nothing moved; against the warm full layout above.
  layout_bridge::TextMemo memo;
  frame::LaidOut first;
  layout_bridge::layout_frame(tree, viewport, text, layout_tree, scratch, 1, first, &memo, nullptr);
  frame::RetainedFrame previous = frame::RetainedFrame::make(build(), std::move(first.rects))
                                      .with_text_layouts(std::move(first.text_layouts));
  previous.text_sizes = std::move(first.text_sizes);
  frame::LaidOut again;
  auto unchanged = [&] {
    layout_bridge::layout_frame(tree, viewport, text, layout_tree, scratch, 1, again, &memo,
                                &previous);
    sink += again.rects.rects.size();
  };
  unchanged();
  const long start = static_cast<long>(test_support::allocations_so_far());
  unchanged();
  const long unchanged_allocations = static_cast<long>(test_support::allocations_so_far()) - start;
  const double kept = bench::seconds_per_call(unchanged) * 1e6;
  bench::report(fmt::format("layout_frame_{}_nodes_unchanged_vs_warm", tree.nodes.size()), kept,
                ours, "us");
  fmt::print("  layout_frame: {} heap allocations per unchanged frame (handed back: {})\n",
             unchanged_allocations, memo.reused);
  return sink > 0 ? 0 : 1;
}
