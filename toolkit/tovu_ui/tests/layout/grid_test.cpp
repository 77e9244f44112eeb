/*
 * Tests grid layout at three levels. Placement is driven directly to see which cells items get,
 * the track functions are called alone to see how demands raise bases and minimums, and whole
 * grids then go through a layout pass. The last group builds a tree with GridFixture, adjusts node
 * 0 in place, adds children, runs the pass and only then reads track sizes and rectangles.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "layout_fixture.h"
#include "tovu_ui/layout/grid/placement.h"
#include "tovu_ui/layout/grid/track_sizing.h"

namespace tovu_ui::layout {
namespace {

using testing::box;
using testing::Fixture;
using testing::sized;

// With neither coordinate set, the item goes through place_auto.
GridItem span(std::uint16_t columns, std::uint16_t rows = 1) {
  return {std::nullopt, std::nullopt, columns, rows};
}
// The spans stay 0, which placement counts as 1: at(5, 0) in three lanes yields the area {2, 0, 1,
// 1}.
GridItem at(std::optional<std::uint16_t> column, std::optional<std::uint16_t> row) {
  return {column, row, 0, 0};
}

TEST(GridPlacement, Cases) {
  struct Case {
    const char* name;
    // Cells across the flow: columns normally, rows when transposed. Two transposed lanes fill (0,
    // 0) and (0, 1) before moving on to column 1.
    std::uint32_t lanes;
    bool transposed;
    std::vector<GridItem> items;  // explicit ones are reserved first, as the pass does
    std::vector<GridArea> want;
  };
  // Areas read column, row, column span, row span. With spans 2, 2, 1 in three lanes, the second
  // item doesn't fit beside the first and moves to row 1; the third continues from there at (2,
  // 1), so cell (2, 0) stays empty. A span wider than the grid is cut to it, as span(3) becomes 2
  // in two lanes.
  const Case cases[] = {
      {"spans 1, 2, 2 then 1",
       3,
       false,
       {span(1), span(2), span(2), span(1)},
       {{0, 0, 1, 1}, {1, 0, 2, 1}, {0, 1, 2, 1}, {2, 1, 1, 1}}},
      {"spans 2, 2, 1 leave a hole behind the cursor",
       3,
       false,
       {span(2), span(2), span(1)},
       {{0, 0, 2, 1}, {0, 1, 2, 1}, {2, 1, 1, 1}}},
      {"an explicit column past the edge is pulled in", 3, false, {at(5, 0)}, {{2, 0, 1, 1}}},
      {"a span past the edge is cut", 3, false, {{1, 0, 5, 1}}, {{1, 0, 2, 1}}},
      {"a row alone is auto-placed",
       3,
       false,
       {at(2, 1), at(std::nullopt, 4)},
       {{2, 1, 1, 1}, {0, 0, 1, 1}}},
      {"flow by columns over two rows",
       2,
       true,
       {span(1), span(1), span(1), span(1), span(1)},
       {{0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}, {2, 0, 1, 1}}},
      {"a wide item on a full line moves down",
       2,
       false,
       {span(1), span(3)},
       {{0, 0, 1, 1}, {0, 1, 2, 1}}},
      {"explicit items may overlap",
       2,
       false,
       {at(0, 0), at(0, 0), span(1)},
       {{0, 0, 1, 1}, {0, 0, 1, 1}, {1, 0, 1, 1}}},
  };
  for (const Case& c : cases) {
    Placement p;
    p.reset(c.lanes, 0, c.transposed);
    std::vector<GridArea> got(c.items.size());
    // Items with both coordinates go first, so that auto-placed ones flow around them whatever
    // their order in the list. Results are stored by item index, which keeps them comparable with
    // want.
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      if (c.items[i].column && c.items[i].row) got[i] = p.reserve(c.items[i]);
    }
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      // A single coordinate is not enough to reserve a cell: at(std::nullopt, 4) lands at (0, 0),
      // not in row 4.
      if (!(c.items[i].column && c.items[i].row)) got[i] = p.place_auto(c.items[i]);
    }
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i], c.want[i])
          << c.name << " item " << i << " got (" << got[i].column << ", " << got[i].row << ")";
    }
  }
}

TEST(GridTrackSizing, AutoTracksGrowToTheirItems) {
  GridTracks sizes;
  sizes.columns = {Size::automatic(), Size::automatic(), Size::fraction(1)};
  std::vector<FlexItem> tracks;
  for (std::uint32_t t = 0; t < 3; ++t) tracks.push_back(track(sizes.track(0, t), 0));

  // A demand holds the first track, the one past the last, then a minimum and a preferred length.
  // Two items in the same track leave the larger preferred length, 120, as its basis rather than
  // their sum.
  fit_track_demand(tracks, {0, 1, 10, 80}, sizes, 0, 10);
  fit_track_demand(tracks, {0, 1, 10, 120}, sizes, 0, 10);
  EXPECT_EQ(tracks[0].basis, 120);
  EXPECT_EQ(tracks[0].min, 10);

  // Resets both bases so the spanning demand has a known shortfall: 200 less the gap of 10 is 190,
  // the bases cover 100, and the remaining 90 is split evenly, giving 50 + 45 = 95 each.
  tracks[0].basis = tracks[1].basis = 50;
  fit_track_demand(tracks, {0, 2, 0, 200}, sizes, 0, 10);
  EXPECT_EQ(tracks[0].basis, 95);
  EXPECT_EQ(tracks[1].basis, 95);

  fit_track_demand(tracks, {1, 3, 500, 500}, sizes, 0, 10);  // spans a fraction: skipped
  EXPECT_EQ(tracks[1].basis, 95);
}

// The second argument is the length a percentage resolves against, so 25 percent of 200 starts at
// 50. Percent tracks may not shrink, Preferred ones may go down to 0, and Auto ones have no upper
// bound.
TEST(GridTrackSizing, TrackStartsByKind) {
  EXPECT_EQ(track(Size::percent(25), 200).basis, 50);
  EXPECT_FALSE(track(Size::percent(25), 200).shrinkable);
  EXPECT_EQ(track(Size::preferred(30), 0).min, 0);
  EXPECT_EQ(track(Size::fraction(2), 0).weight, 2);
  EXPECT_TRUE(std::isinf(track(Size::automatic(), 0).max));
}

struct GridFixture : Fixture {
  NodeId grid(GridTracks tracks, float w = 300, float h = 200) {
    NodeInputs g = sized(Size::fixed(w), Size::fixed(h));
    g.kind = LayoutKind::Grid;
    // The first node of the tree becomes the root; a grid added later hangs under node 0.
    const NodeId id = add(g, tree.nodes.empty() ? kNone : 0);
    tree.set_tracks(id, std::move(tracks));
    return id;
  }
  // Valid only after a run, which settles the counts and lengths. Column lengths come first and
  // row lengths follow directly, so index column_count is the first row.
  std::vector<float> sizes(NodeId g) const {
    const GridRecord& r = tree.grids[tree.nodes[g].grid];
    return {tree.track_sizes.begin() + r.first_track,
            tree.track_sizes.begin() + r.first_track + r.column_count + r.row_count};
  }
};

TEST(GridLayout, FixedAndFractionColumns) {
  GridFixture f;
  GridTracks t;
  t.columns = {Size::fixed(100), Size::fraction(1)};
  f.grid(t);
  f.tree.nodes[0].gap = 10;
  f.add(sized(Size::automatic(), Size::fixed(20)), 0);
  f.add(sized(Size::automatic(), Size::fixed(20)), 0);
  f.run(1000, 1000);
  // The fraction column gets 300 - 100 - 10 = 190, and the single implicit row takes the 20 of its
  // items. The second item starts after the first column and the gap, at 110.
  EXPECT_EQ(f.sizes(0), (std::vector<float>{100, 190, 20}));
  EXPECT_EQ(f[2].rect.min.x, 110);
}

TEST(GridLayout, FractionColumnMinimumRisesForItsItem) {
  GridFixture f;
  GridTracks t;
  t.columns = {Size::fixed(100), Size::fraction(1)};
  f.grid(t, 150);
  // Fills the fixed column, so that auto-placement puts the text into the fraction column.
  f.add(box(10, 10), 0);
  f.leaf(sized(Size::automatic(), Size::automatic()), 0, testing::Words{1, 80, 10});
  f.run(1000, 1000);
  EXPECT_EQ(f.sizes(0)[1], 80);  // its min-content, though only 50 were free
}

TEST(GridLayout, NoColumnsListMeansOneImplicitColumn) {
  GridFixture f;
  f.grid({});
  for (int i = 0; i < 3; ++i) f.add(box(40, 10), 0);
  f.run(1000, 1000);
  const GridRecord& r = f.tree.grids[0];
  EXPECT_EQ(r.column_count, 1u);
  EXPECT_EQ(r.row_count, 3u);
  // With one column the boxes stack, and the third starts below two rows of 10.
  EXPECT_EQ(f[3].rect.min, (Vec2{0, 20}));
}

TEST(GridLayout, SpaceBetweenColumns) {
  GridFixture f;
  GridTracks t;
  t.columns = {Size::fixed(50), Size::fixed(50)};
  f.grid(t);
  f.tree.nodes[0].justify_content = Distribute::SpaceBetween;
  f.add(box(10, 10), 0);
  f.add(box(10, 10), 0);
  f.run(1000, 1000);
  // The columns use 100 of the 300, and the whole remaining 200 goes between them: 50 + 200 = 250.
  EXPECT_EQ(f[2].rect.min.x, 250);
}

// An axis without tracks has nothing to put space around: offsets and extents stay finite.
TEST(GridLayout, EmptyGridSpaceAroundStaysFinite) {
  for (auto d : {Distribute::SpaceAround, Distribute::SpaceEvenly, Distribute::SpaceBetween,
                 Distribute::Center}) {
    GridFixture f;
    f.grid({});
    f.tree.nodes[0].justify_content = d;
    f.tree.nodes[0].align_content = d;
    f.run(1000, 1000);
    EXPECT_EQ(f.tree.grids[0].row_count, 0u);
    EXPECT_TRUE(std::isfinite(f[0].content_size.x)) << static_cast<int>(d);
    EXPECT_TRUE(std::isfinite(f[0].content_size.y)) << static_cast<int>(d);
    // With no tracks to measure, the content size is still the grid's own 300 by 200.
    EXPECT_EQ(f[0].content_size, (Vec2{300, 200}));
  }
}

TEST(GridLayout, ItemsAlignInTheirCells) {
  GridFixture f;
  GridTracks t;
  t.columns = {Size::fixed(100), Size::fixed(100)};
  t.rows = {Size::fixed(60)};
  f.grid(t);
  f.tree.nodes[0].justify_items = Align::Center;
  f.tree.nodes[0].align_items = Align::End;
  f.add(box(20, 20), 0);
  NodeInputs spanning = sized(Size::automatic(), Size::automatic());
  // Column 0, row 1, two columns wide and one row tall. Row 1 lies past the one listed row, so it
  // is an implicit row.
  spanning.grid_item = {0, 1, 2, 1};
  spanning.justify_self = Align::Stretch;
  f.add(spanning, 0);
  f.run(1000, 1000);
  // The 20 by 20 box sits in a 100 by 60 cell: centred across at (100 - 20) / 2 = 40, and at the
  // end down at 60 - 20 = 40.
  EXPECT_EQ(f[1].rect.min, (Vec2{40, 40}));
  EXPECT_EQ(f[2].rect.min, (Vec2{0, 60}));
  // justify_self overrides the grid's Center, so the item fills both columns, 100 + 100.
  EXPECT_EQ(f[2].resolved_width, 200);
}

}  // namespace
}  // namespace tovu_ui::layout
