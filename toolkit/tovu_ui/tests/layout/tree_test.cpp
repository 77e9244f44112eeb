/*
 * Checks the storage a layout starts from: how pushed nodes are linked, how grid records are
 * handed out and reused, and how sizes and minimum and maximum pairs are cleaned up. The last test
 * covers the comparisons that decide whether inputs or tracks are the same. Node ids are push
 * order, so a parent must be pushed before its children. Comparisons work on bits, which makes NaN
 * equal to itself and -0 different from 0, while padding bytes must never count.
 */
#include "tovu_ui/layout/tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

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

  // Pushed after the children of another root: it must not end up in their sibling chain.
  const NodeId loose = tree.push({});
  EXPECT_EQ(tree.nodes[loose].parent, kNone);
  EXPECT_EQ(tree.nodes[loose].first_child, kNone);
  EXPECT_EQ(tree.nodes[loose].next_sibling, kNone);
}

// Filled in place, a node gets the same inputs and links as one pushed whole, the parent's mark
// for absolute children included.
TEST(LayoutTree, PushWithFillsInPlaceAndLinksAsPush) {
  LayoutTree whole, filled;
  NodeInputs absolute;
  absolute.absolute = true;
  absolute.gap = 3;
  NodeInputs sized;
  sized.width = Size::fixed(40);
  const struct {
    NodeInputs in;
    NodeId parent;
    bool measured;
  } cases[] = {{{}, kNone, false}, {sized, 0, false},  {absolute, 0, true},
               {sized, 1, true},   {{}, kNone, false}, {absolute, 4, false}};
  for (const auto& c : cases) {
    const NodeId a = whole.push(c.in, c.parent, c.measured);
    // The node's inputs are written by the callback, inside the tree's own storage, instead of
    // being copied in from outside.
    const NodeId b = filled.push_with(c.parent, c.measured, [&](NodeInputs& in) {
      EXPECT_EQ(in.width, Size::automatic());  // handed over with default inputs
      in = c.in;
    });
    EXPECT_EQ(a, b);
  }
  ASSERT_EQ(whole.nodes.size(), filled.nodes.size());
  for (std::size_t i = 0; i < whole.nodes.size(); ++i) {
    const Node& a = whole.nodes[i];
    const Node& b = filled.nodes[i];
    EXPECT_EQ(a.parent, b.parent) << i;
    EXPECT_EQ(a.first_child, b.first_child) << i;
    EXPECT_EQ(a.last_child, b.last_child) << i;
    EXPECT_EQ(a.next_sibling, b.next_sibling) << i;
    EXPECT_EQ(a.child_count, b.child_count) << i;
    EXPECT_EQ(a.measured, b.measured) << i;
    // Set on the parent by its child, so it shows whether `push_with` looks at `absolute` only
    // after the callback has filled it in.
    EXPECT_EQ(a.absolute_children, b.absolute_children) << i;
    EXPECT_EQ(a.absolute, b.absolute) << i;
    EXPECT_EQ(a.width, b.width) << i;
    EXPECT_EQ(a.gap, b.gap) << i;
  }
  // Node 0 has an absolute child, the third case; the one child of node 1 is in the flow.
  EXPECT_TRUE(filled.nodes[0].absolute_children);
  EXPECT_FALSE(filled.nodes[1].absolute_children);
}

TEST(LayoutTree, GridRecordIsMadeOnceAndTracksReplaceIt) {
  LayoutTree tree;
  const NodeId g = tree.push({});
  const NodeId other = tree.push({});
  EXPECT_EQ(tree.grid_record(g), 0u);
  // Asking again gives the same index and adds no record.
  EXPECT_EQ(tree.grid_record(g), 0u);
  EXPECT_EQ(tree.grids.size(), 1u);
  EXPECT_EQ(tree.grids[0].tracks.implicit_row, Size::automatic());
  EXPECT_EQ(tree.grids[0].tracks.implicit_column, Size::automatic());

  GridTracks tracks;
  tracks.columns = Size::fixed(std::vector<float>{40, 60});
  tracks.implicit_row = Size::fixed(20);
  // This node had no record yet, so setting tracks makes a second one and leaves the first, of
  // node `g`, alone.
  tree.set_tracks(other, std::move(tracks).with_rows({Size::fraction(1)}));
  ASSERT_EQ(tree.grids.size(), 2u);
  const GridTracks& t = tree.grids[tree.nodes[other].grid].tracks;
  // The first argument is the axis, 0 for columns and 1 for rows. Past the end of the list the
  // implicit size answers: there are two columns, so column 2 is automatic, and one row, so row 5
  // is the fixed 20.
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
  // With one node in the tree only 0 is a valid parent, so 1 is the first index past the end.
  EXPECT_DEATH(tree.push({}, 1), "out of range");
}

TEST(LayoutSize, OnlyFinitePositiveAmountsCount) {
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  // The amount reads as 0 for every negative, infinite or NaN input, so later arithmetic never
  // meets them.
  for (float v : {-5.0f, 0.0f, nan, inf, -inf}) EXPECT_EQ(Size::fixed(v).amount(), 0.0f) << v;
  EXPECT_EQ(Size::percent(12.5f).amount(), 12.5f);
}

TEST(LayoutSize, ConstraintPairs) {
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  struct Case {
    std::optional<float> min, max;
    float want_min, want_max;
  };
  // An unset or NaN limit counts as none: 0 for a minimum, infinity for a maximum. Negative limits
  // become 0, so -3 and -1 give 0 and 0. Only then does the minimum win over a smaller maximum, as
  // 10 does over 5.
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
    // Axis 0 reads the width limits, the only ones set here.
    const axis::Limits l = axis::limits(n, 0);
    EXPECT_EQ(l.min, c.want_min);
    EXPECT_EQ(l.max, c.want_max);
  }
}

// Equal means equal in every field a layout reads, bit for bit, whatever the bytes between
// them or inside an empty optional hold.
TEST(LayoutTree, SameInputsComparesEveryFieldBitForBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each `change` touches one field of otherwise equal inputs, so a field left out of the
  // comparison fails under its own name.
  struct Case {
    const char* what;
    std::function<void(NodeInputs&)> change;
    bool same;
  } cases[] = {
      {"nothing (both widths the same NaN)", [](NodeInputs&) {}, true},
      {"a -0 margin for 0", [](NodeInputs& n) { n.margin.left = -0.0f; }, false},
      {"a -0 gap for 0", [](NodeInputs& n) { n.gap = -0.0f; }, false},
      {"a min width of 0 for none", [](NodeInputs& n) { n.min_width = 0.0f; }, false},
      {"a row gap", [](NodeInputs& n) { n.line_gap = 2; }, false},
      {"an inset", [](NodeInputs& n) { n.inset.bottom = 1; }, false},
      {"a grid cell", [](NodeInputs& n) { n.grid_item.row = 0; }, false},
      {"a span", [](NodeInputs& n) { n.grid_item.column_span = 2; }, false},
      {"absolute", [](NodeInputs& n) { n.absolute = true; }, false},
      {"an anchor", [](NodeInputs& n) { n.anchor = Anchor::Center; }, false},
      {"a scroll offset", [](NodeInputs& n) { n.scroll_offset.y = 1; }, false},
      {"the kind", [](NodeInputs& n) { n.kind = LayoutKind::Row; }, false},
      {"the own alignment", [](NodeInputs& n) { n.justify_self = Align::End; }, false},
      {"the content spread", [](NodeInputs& n) { n.align_content = Distribute::End; }, false},
  };
  for (const Case& c : cases) {
    NodeInputs a{};
    // A comparison by float equality would call these two widths different.
    a.width = Size::fixed(nan);
    c.change(a);
    // The same fields over bytes that were never zeroed.
    alignas(NodeInputs) unsigned char raw[sizeof(NodeInputs)];
    std::memset(raw, 0xab, sizeof raw);
    // Without parentheses after the type, so that the padding is not zeroed first and keeps the
    // 0xab bytes. The other object may hold anything there.
    auto* b = new (raw) NodeInputs;
    b->width = Size::fixed(nan);
    EXPECT_EQ(same_inputs(a, *b), c.same) << c.what;
    // Asked both ways round, as the answer must not depend on which side holds the odd bytes.
    EXPECT_EQ(same_inputs(*b, a), c.same) << c.what;
    // Placement new over a raw buffer: nothing else would run the destructor.
    b->~NodeInputs();
  }
  GridTracks tracks;
  tracks.columns = {Size::fixed(10), Size::fraction(1)};
  tracks.implicit_row = Size::fixed(0);
  GridTracks other = tracks;
  EXPECT_TRUE(same_tracks(tracks, other));
  other.columns.push_back(Size::automatic());
  EXPECT_FALSE(same_tracks(tracks, other));
  other = tracks;
  // Same amount, other kind: fixed 10 against preferred 10.
  other.columns[0] = Size::preferred(10);
  EXPECT_FALSE(same_tracks(tracks, other));
  other = tracks;
  // Equal as floats, different in the sign bit.
  other.implicit_row = Size::fixed(-0.0f);
  EXPECT_FALSE(same_tracks(tracks, other));
  other = tracks;
  other.rows = {Size::fixed(0)};
  EXPECT_FALSE(same_tracks(tracks, other));
  // The bytes between a size's kind and value are not read; a change in the last size counts.
  other = tracks;
  // Overwrites whole elements, so kind and value must be put back below; after that just the
  // padding differs. The cast to `void*` keeps compilers from warning about writing over a class
  // object.
  std::memset(static_cast<void*>(other.columns.data()), 0xab, sizeof(Size) * other.columns.size());
  for (std::size_t k = 0; k < other.columns.size(); ++k) {
    other.columns[k].kind = tracks.columns[k].kind;
    other.columns[k].value = tracks.columns[k].value;
  }
  EXPECT_TRUE(same_tracks(tracks, other));
  other.columns[1].value = -other.columns[1].value;
  EXPECT_FALSE(same_tracks(tracks, other));
  other.columns[1] = tracks.columns[1];
  // The value is back to the original here, so the kind of the last size alone must make the
  // difference.
  other.columns[1].kind = Size::Kind::Percent;
  EXPECT_FALSE(same_tracks(tracks, other));
}

}  // namespace
}  // namespace tovu_ui::layout
