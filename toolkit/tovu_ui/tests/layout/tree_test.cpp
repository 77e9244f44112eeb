#include "tovu_ui/layout/tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tovu_ui/layout/compute/axis.h"

namespace tovu_ui::layout {
namespace {

TEST(LayoutTree, PushLinksChildrenInPushOrder) {
  LayoutTree tree;
  const NodeId root = tree.push({});
  const NodeId a = tree.push({}, root), b = tree.push({}, root), c = tree.push({}, root, true);
  const Node& r = tree.nodes[root];
  EXPECT_EQ(r.child_count, 3u);
  EXPECT_EQ(r.first_child, a);
  EXPECT_EQ(r.last_child, c);
  EXPECT_EQ(tree.nodes[a].next_sibling, b);
  EXPECT_EQ(tree.nodes[b].next_sibling, c);
  EXPECT_EQ(tree.nodes[c].next_sibling, kNone);
  EXPECT_EQ(tree.nodes[b].parent, root);
  EXPECT_TRUE(tree.nodes[c].measured);
  EXPECT_FALSE(tree.nodes[a].measured);

  const NodeId loose = tree.push({});
  EXPECT_EQ(tree.nodes[loose].parent, kNone);
  EXPECT_EQ(tree.nodes[loose].first_child, kNone);
  EXPECT_EQ(tree.nodes[loose].next_sibling, kNone);
}

TEST(LayoutTree, GridRecordIsMadeOnceAndTracksReplaceIt) {
  LayoutTree tree;
  const NodeId g = tree.push({});
  const NodeId other = tree.push({});
  EXPECT_EQ(tree.grid_record(g), 0u);
  EXPECT_EQ(tree.grid_record(g), 0u);
  EXPECT_EQ(tree.grids.size(), 1u);
  EXPECT_EQ(tree.grids[0].tracks.implicit_row, Size::automatic());
  EXPECT_EQ(tree.grids[0].tracks.implicit_column, Size::automatic());

  GridTracks tracks;
  tracks.columns = Size::fixed(std::vector<float>{40, 60});
  tracks.implicit_row = Size::fixed(20);
  tree.set_tracks(other, std::move(tracks).with_rows({Size::fraction(1)}));
  ASSERT_EQ(tree.grids.size(), 2u);
  const GridTracks& t = tree.grids[tree.nodes[other].grid].tracks;
  EXPECT_EQ(t.track(0, 1), Size::fixed(60));
  EXPECT_EQ(t.track(0, 2), Size::automatic());
  EXPECT_EQ(t.track(1, 0), Size::fraction(1));
  EXPECT_EQ(t.track(1, 5), Size::fixed(20));

  // Emptied, the tree hands its records out again without what the last layout set.
  tree.clear();
  const NodeId again = tree.push({});
  EXPECT_EQ(tree.grid_record(again), 0u);
  EXPECT_EQ(tree.grid_count, 1u);
  const GridRecord& r = tree.grids[0];
  EXPECT_TRUE(r.tracks.columns.empty());
  EXPECT_TRUE(r.tracks.rows.empty());
  EXPECT_EQ(r.tracks.implicit_row, Size::automatic());
}

TEST(LayoutTree, ParentOutOfRangeStops) {
  LayoutTree tree;
  tree.push({});
  EXPECT_DEATH(tree.push({}, 1), "out of range");
}

TEST(LayoutSize, OnlyFinitePositiveAmountsCount) {
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  for (float v : {-5.0f, 0.0f, nan, inf, -inf}) EXPECT_EQ(Size::fixed(v).amount(), 0.0f) << v;
  EXPECT_EQ(Size::percent(12.5f).amount(), 12.5f);
}

TEST(LayoutSize, ConstraintPairs) {
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  struct Case {
    std::optional<float> min, max;
    float want_min, want_max;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, 0, inf},
      {10, 5, 10, 10},  // a maximum below the minimum resolves to the minimum
      {10, nan, 10, inf},
      {-3, -1, 0, 0},
      {nan, 30, 0, 30},
      {5, inf, 5, inf},
  };
  for (const Case& c : cases) {
    Node n;
    n.min_width = c.min;
    n.max_width = c.max;
    const axis::Limits l = axis::limits(n, 0);
    EXPECT_EQ(l.min, c.want_min);
    EXPECT_EQ(l.max, c.want_max);
  }
}

}  // namespace
}  // namespace tovu_ui::layout
