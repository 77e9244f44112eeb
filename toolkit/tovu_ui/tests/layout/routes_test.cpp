// The pass skips work where it can (leaves, grid axes whose tracks take no demands, grids filled
// one cell per item in flow order, nodes without absolute children, grid tracks kept from the
// intrinsic step, lines packed at the start); on random trees it must land every size and
// rectangle exactly where the general route does.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "layout_fixture.h"

namespace tovu_ui::layout {
namespace {

using testing::Fixture;
using testing::Words;

// Comparing bits tells 0 from -0 and lets a NaN equal itself, neither of which a float comparison
// does.
std::uint32_t bits(float v) {
  return std::bit_cast<std::uint32_t>(v);
}

// One random tree, built the same way into every fixture given. With `free_cells`, most grid
// items ask for no cell and no span, as a table's cells don't.
void build(std::mt19937& rng, std::vector<Fixture*> into, bool free_cells = false) {
  // Gives 0 to n - 1, so n must be positive. Taking the remainder of the raw generator output, not
  // a library distribution, keeps the drawn trees the same for a seed on every standard library.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // From 0 to 99.75 in quarter steps, which a float holds exactly.
  auto length = [&] { return static_cast<float>(pick(400)) / 4; };
  auto size = [&] {
    switch (pick(6)) {
      case 0:
        return Size::fixed(length());
      case 1:
        return Size::preferred(length());
      case 2:
        return Size::fraction(static_cast<float>(1 + pick(3)) / 2);
      case 3:
        return Size::percent(static_cast<float>(pick(101)));
      // Takes two of the six draws, so a third of all sizes are automatic.
      default:
        return Size::automatic();
    }
  };
  // Minimum and maximum are drawn apart from each other, so a minimum above its maximum also comes
  // up.
  auto maybe = [&]() -> std::optional<float> {
    if (pick(4) == 0) return length();
    return std::nullopt;
  };
  auto edges = [&] {
    if (pick(2)) return Edges{};
    return Edges{length() / 8, length() / 8, length() / 8, length() / 8};
  };

  const int count = 1 + pick(60);
  // Ids that may still take children. Text leaves are left out.
  std::vector<NodeId> containers;
  for (int i = 0; i < count; ++i) {
    NodeInputs in;
    in.kind = static_cast<LayoutKind>(pick(4));
    in.width = size();
    in.height = size();
    in.min_width = maybe();
    in.max_width = maybe();
    in.min_height = maybe();
    in.max_height = maybe();
    if (pick(8) == 0) in.aspect_ratio = static_cast<float>(1 + pick(4)) / 2;
    in.wrap = pick(3) == 0;
    in.gap = static_cast<float>(pick(3) * 4);
    in.line_gap = static_cast<float>(pick(3) * 3);
    in.inset = edges();
    in.margin = edges();
    // The root stays in the flow, as it has no parent to be pinned to.
    in.absolute = i > 0 && pick(10) == 0;
    in.anchor = static_cast<Anchor>(pick(9));
    in.overflow = static_cast<Overflow>(pick(3));
    in.align_items = static_cast<Align>(pick(4));
    in.justify_items = static_cast<Align>(pick(4));
    in.align_self = pick(2) ? Align::Unset : static_cast<Align>(pick(4));
    in.justify_content = static_cast<Distribute>(pick(6));
    in.align_content = static_cast<Distribute>(pick(6));
    in.grid_flow = static_cast<GridFlow>(pick(2));
    if (pick(3) == 0) in.grid_item.column = static_cast<std::uint16_t>(pick(4));
    if (pick(3) == 0) in.grid_item.row = static_cast<std::uint16_t>(pick(4));
    // A span of 0 is drawn too, not just 1 and 2.
    in.grid_item.column_span = static_cast<std::uint16_t>(pick(3));
    in.grid_item.row_span = static_cast<std::uint16_t>(pick(3));
    // Drops the cell and span drawn above for eleven items in twelve. The extra draw happens only
    // with `free_cells`, so the same seed gives other trees with it than without.
    if (free_cells && pick(12) != 0) in.grid_item = {};

    // The list is empty only for the first node. That one can't be text, so it becomes a
    // container, and every later node finds a parent with a smaller id.
    const NodeId parent =
        containers.empty()
            ? kNone
            : containers[static_cast<std::size_t>(pick(static_cast<int>(containers.size())))];
    const bool text = parent != kNone && pick(3) == 0;
    // Drawn once before the loop over the fixtures, and even for nodes that turn out not to be
    // text, so that all fixtures get equal words.
    const Words words{1 + pick(12), static_cast<float>(3 + pick(20)),
                      static_cast<float>(8 + pick(10))};
    for (Fixture* f : into) {
      if (text) {
        f->leaf(in, parent, words);
      } else {
        f->add(in, parent);
      }
    }
    // Matches the fixtures' own ids only if they start out empty, since each round of the loop
    // adds one node to each.
    const auto id = static_cast<NodeId>(i);
    if (!text) containers.push_back(id);
    if (in.kind == LayoutKind::Grid) {
      GridTracks tracks;
      // At most four columns and two rows, while items may ask for column 3 with a span of 2, so
      // implicit tracks come into play as well.
      for (int t = pick(5); t > 0; --t) tracks.columns.push_back(size());
      for (int t = pick(3); t > 0; --t) tracks.rows.push_back(size());
      tracks.implicit_row = pick(2) ? Size::automatic() : size();
      tracks.implicit_column = pick(2) ? Size::automatic() : size();
      for (Fixture* f : into) f->tree.set_tracks(id, tracks);
    }
  }
}

TEST(LayoutRoutes, ShortcutsLandEveryRectangleWhereTheGeneralRouteDoes) {
  std::mt19937 rng(20261214);
  for (int round = 0; round < 800; ++round) {
    Fixture fast, plain;
    // Sends this fixture down the general route; `fast` keeps the default and may take the
    // shortcuts.
    plain.scratch.plain = true;
    // The second half fills grids in flow order, one cell per item.
    build(rng, {&fast, &plain}, round >= 400);
    const float vw = static_cast<float>(100 + rng() % 700),
                vh = static_cast<float>(100 + rng() % 500);
    // Twice: the second run starts from the first run's results and warm lists.
    for (int run = 0; run < 2; ++run) {
      fast.run(vw, vh);
      plain.run(vw, vh);
      // Checked first, because the loop below indexes both trees with one counter.
      ASSERT_EQ(fast.tree.nodes.size(), plain.tree.nodes.size());
      for (std::size_t i = 0; i < fast.tree.nodes.size(); ++i) {
        const Node& a = fast.tree.nodes[i];
        const Node& b = plain.tree.nodes[i];
        // Besides the rectangle this takes in the content size, the resolved size and the
        // intrinsic sizes, so a shortcut that lands the same rectangle from different intermediate
        // values still fails.
        const float got[] = {a.rect.min.x,        a.rect.min.y,         a.rect.max.x,
                             a.rect.max.y,        a.content_size.x,     a.content_size.y,
                             a.resolved_width,    a.resolved_height,    a.min_content_width,
                             a.max_content_width, a.min_content_height, a.max_content_height};
        const float want[] = {b.rect.min.x,        b.rect.min.y,         b.rect.max.x,
                              b.rect.max.y,        b.content_size.x,     b.content_size.y,
                              b.resolved_width,    b.resolved_height,    b.min_content_width,
                              b.max_content_width, b.min_content_height, b.max_content_height};
        for (std::size_t k = 0; k < std::size(got); ++k) {
          ASSERT_EQ(bits(got[k]), bits(want[k]))
              << "round " << round << " run " << run << " node " << i << " value " << k;
        }
        // Where a node's lines begin in the shared list must agree too, not just how many it has.
        ASSERT_EQ(a.line_count, b.line_count) << "round " << round << " node " << i;
        ASSERT_EQ(a.first_line, b.first_line) << "round " << round << " node " << i;
      }
      ASSERT_EQ(fast.tree.areas, plain.tree.areas) << "round " << round << " run " << run;
      ASSERT_EQ(fast.tree.grid_count, plain.tree.grid_count) << "round " << round;
      // Bounded by `grid_count`, not by the length of `grids`, because a cleared tree keeps
      // records for reuse.
      for (std::uint32_t g = 0; g < fast.tree.grid_count; ++g) {
        ASSERT_EQ(fast.tree.grids[g].column_count, plain.tree.grids[g].column_count)
            << "round " << round << " grid " << g;
        ASSERT_EQ(fast.tree.grids[g].row_count, plain.tree.grids[g].row_count)
            << "round " << round << " grid " << g;
      }
    }
  }
}

}  // namespace
}  // namespace tovu_ui::layout
