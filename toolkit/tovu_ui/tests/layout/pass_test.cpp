/*
 * Runs the whole layout pass over small trees and checks resolved lengths, positions, line breaks
 * and intrinsic widths against values worked out by hand. Nodes are added in order, so the root is
 * 0 and its children follow from 1; the tests index results by that. Text is simulated with Words,
 * whose height depends on the width it gets. The last test runs the same tree twice to count
 * allocations in the second run.
 */
#include "tovu_ui/layout/compute/pass.h"

#include <gtest/gtest.h>

#include <limits>

#include "layout_fixture.h"
#include "test_support/alloc_counter.h"

namespace tovu_ui::layout {
namespace {

using testing::box;
using testing::column;
using testing::Fixture;
using testing::row;
using testing::sized;
using testing::Words;

constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(LayoutPass, FractionRootFillsTheViewportLessItsMargins) {
  Fixture f;
  NodeInputs root = row();
  root.width = Size::fraction(1);
  // The second edge is the right one and the fourth the left: the root starts at 10 and is 800 -
  // 20 - 10 = 770 wide.
  root.margin = {0, 20, 0, 10};
  f.add(root);
  f.add(box(120, 10), 0);
  f.add(box(30, 10), 0);
  f.run(800, 600);
  EXPECT_EQ(f[0].resolved_width, 770);
  EXPECT_EQ(f[0].rect.min.x, 10);

  // A fraction of an infinite viewport has no finite length, so the root falls back to its
  // children, 120 + 30.
  f.run(kInf, 600);
  EXPECT_EQ(f[0].resolved_width, 150);  // max-content
}

TEST(LayoutPass, RowMainAxisCases) {
  struct Case {
    const char* name;
    float width;
    std::vector<NodeInputs> children;
    bool wrap;
    Overflow overflow;
    std::vector<float> widths;
  };
  auto preferred = [](float v, std::optional<float> min = std::nullopt) {
    NodeInputs in = sized(Size::preferred(v), Size::fixed(10));
    in.min_width = min;
    return in;
  };
  auto fraction = [](float w) { return sized(Size::fraction(w), Size::fixed(10)); };
  // The fractions share 300 - 100 = 200 as 1 to 2. In the last case 200 + 250 exceeds 300 by 150;
  // with no minimums the rooms equal the bases, so the items lose 150 * 200 / 450 and 150 * 250 /
  // 450. When the row wraps, the same two items fall on separate lines where both fit, and nothing
  // shrinks.
  const Case cases[] = {
      {"fixed and two fractions",
       300,
       {box(100, 10), fraction(1), fraction(2)},
       false,
       Overflow::Visible,
       {100, 66.666664f, 133.33333f}},
      {"preferred shrinks to the space", 150, {preferred(200)}, false, Overflow::Visible, {150}},
      {"preferred stops at its minimum",
       150,
       {preferred(200, 180)},
       false,
       Overflow::Visible,
       {180}},
      {"fixed keeps its size and overflows", 150, {box(200, 10)}, false, Overflow::Visible, {200}},
      {"a scroll row never squeezes",
       300,
       {preferred(200), preferred(250)},
       false,
       Overflow::Scroll,
       {200, 250}},
      {"a wrapping row shares per line",
       300,
       {preferred(200), preferred(250)},
       true,
       Overflow::Visible,
       {200, 250}},
      {"shrinking shares by room",
       300,
       {preferred(200), preferred(250)},
       false,
       Overflow::Visible,
       {200 - 150 * 200 / 450.0f, 250 - 150 * 250 / 450.0f}},
  };
  for (const Case& c : cases) {
    Fixture f;
    NodeInputs r = row(c.width, 100);
    r.wrap = c.wrap;
    r.overflow = c.overflow;
    f.add(r);
    for (const NodeInputs& ch : c.children) f.add(ch, 0);
    f.run(1000, 1000);
    for (std::size_t i = 0; i < c.widths.size(); ++i) {
      // The row itself is node 0, so child i is node i + 1.
      EXPECT_FLOAT_EQ(f[static_cast<NodeId>(i + 1)].resolved_width, c.widths[i])
          << c.name << " child " << i;
    }
  }
}

TEST(LayoutPass, WrappingRowBreaksWhereTheNextItemWouldPassTheEdge) {
  Fixture f;
  NodeInputs r = row(300, 200);
  r.wrap = true;
  r.gap = 10;
  f.add(r);
  for (int i = 0; i < 3; ++i) f.add(box(120, 20), 0);
  f.run(1000, 1000);
  // Two boxes and a gap take 120 + 10 + 120 = 250 of 300; a third would need 380 and starts a new
  // line. Fatal, because the next checks index the second line.
  ASSERT_EQ(f[0].line_count, 2u);
  EXPECT_EQ(f.tree.lines[f[0].first_line].count, 2u);
  EXPECT_EQ(f.tree.lines[f[0].first_line + 1].count, 1u);
  EXPECT_EQ(f[2].rect.min.x, 130);
  EXPECT_EQ(f[3].rect.min, (Vec2{0, 20}));

  // An empty run gives a line of no items.
  EXPECT_EQ(line_length(std::vector<FlexItem>{}, 100, 0), 0u);
}

TEST(LayoutPass, StretchAcrossUnlessLinesWrap) {
  for (bool wrap : {false, true}) {
    Fixture f;
    NodeInputs c = column(200, 300);
    c.align_items = Align::Stretch;
    c.wrap = wrap;
    f.add(c);
    f.leaf(sized(Size::automatic(), Size::automatic()), 0, Words{3, 20, 10});
    f.run(1000, 1000);
    // Three words of 20 make the text 60 wide. It is stretched to the column's 200 only when the
    // column doesn't wrap.
    EXPECT_EQ(f[1].resolved_width, wrap ? 60 : 200) << wrap;
  }
  // A single-line row stretches an Auto child to its inner height, not its content height.
  Fixture f;
  NodeInputs r = row(300, 100);
  r.align_items = Align::Stretch;
  f.add(r);
  f.leaf(sized(Size::automatic(), Size::automatic()), 0, Words{1, 20, 10});
  f.run(1000, 1000);
  EXPECT_EQ(f[1].resolved_height, 100);
}

TEST(LayoutPass, PercentWideTextHasEqualIntrinsicWidths) {
  Fixture f;
  f.add(row(400, 100));
  f.leaf(sized(Size::percent(50), Size::automatic()), 0, Words{5, 10, 10});
  f.leaf(sized(Size::automatic(), Size::automatic()), 0, Words{5, 10, 10});
  f.run(1000, 1000);
  // The five words total 50, and the Percent leaf reports that as its minimum too instead of the
  // widest word, 10. Its final width still follows the row: half of 400.
  EXPECT_EQ(f[1].min_content_width, 50);
  EXPECT_EQ(f[1].max_content_width, 50);
  EXPECT_EQ(f[2].min_content_width, 10);
  EXPECT_EQ(f[2].max_content_width, 50);
  EXPECT_EQ(f[1].resolved_width, 200);
}

TEST(LayoutPass, TextHeightFollowsItsFinalWidth) {
  Fixture f;
  NodeInputs c = column(45, 300);
  c.align_items = Align::Stretch;
  c.inset = {0, 2, 0, 3};
  f.add(c);
  f.leaf(sized(Size::automatic(), Size::automatic()), 0, Words{6, 10, 12});
  f.run(1000, 1000);
  // The insets take 2 and 3 from the column's 45, which leaves 40 for the stretched text.
  EXPECT_EQ(f[1].resolved_width, 40);
  EXPECT_EQ(f[1].resolved_height, 24);  // four words a line, two lines
}

TEST(LayoutPass, NodesOutsideTheRootKeepZeroRectangles) {
  Fixture f;
  f.add(row(100, 100));
  f.add(box(10, 10), 0);
  // Added without a parent, so it starts a second tree that a run from node 0 doesn't reach.
  const NodeId loose = f.add(box(50, 50));
  const NodeId under_loose = f.add(box(5, 5), loose);
  f.run(500, 500);
  for (NodeId id : {loose, under_loose}) {
    EXPECT_FALSE(f[id].live);
    EXPECT_EQ(f[id].rect, Rect{});
    EXPECT_EQ(f[id].resolved_width, 0);
  }
  EXPECT_TRUE(f[1].live);
}

TEST(LayoutPass, AspectRatioGivesTheOtherAxis) {
  Fixture f;
  f.add(column(400, 400));
  NodeInputs wide = sized(Size::automatic(), Size::fixed(50));
  wide.aspect_ratio = 2;
  f.add(wide, 0);
  NodeInputs tall = sized(Size::fixed(60), Size::automatic());
  tall.aspect_ratio = 3;
  f.add(tall, 0);
  f.run(1000, 1000);
  // The ratio is width over height: 50 * 2 = 100 for the first box, 60 / 3 = 20 for the second.
  EXPECT_EQ(f[1].resolved_width, 100);
  EXPECT_EQ(f[2].resolved_height, 20);
}

// A layout of an unchanged tree with warm scratch lists allocates nothing.
TEST(LayoutPass, WarmRelayoutAllocatesNothing) {
  Fixture f;
  NodeInputs c = column(400, 300);
  c.align_items = Align::Stretch;
  f.add(c);
  for (int r = 0; r < 20; ++r) {
    NodeInputs rin = row();
    // Wrapping alternates so that the warm run covers both the single-line and the wrapping row
    // paths, each with a grid inside.
    rin.wrap = r % 2;
    const NodeId rid = f.add(rin, 0);
    NodeInputs g;
    g.kind = LayoutKind::Grid;
    const NodeId gid = f.add(g, rid);
    GridTracks t;
    t.columns = {Size::fixed(40), Size::fraction(1), Size::automatic()};
    f.tree.set_tracks(gid, std::move(t));
    for (int k = 0; k < 5; ++k) f.leaf({}, gid, Words{3 + k, 7, 12});
    f.add(box(30, 10), rid);
  }
  // The first run lets the tree's and the scratch lists grow to the size this tree needs.
  f.run(800, 600);
  f.words.reserve(f.words.size());
  // Created after the warm-up, so that only the second run is counted. That run uses the same tree
  // and viewport, and so needs no list to be longer than before.
  test_support::AllocationCounter count;
  f.run(800, 600);
  EXPECT_EQ(count.count(), 0u);
}

}  // namespace
}  // namespace tovu_ui::layout
