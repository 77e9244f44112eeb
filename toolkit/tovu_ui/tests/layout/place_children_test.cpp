/*
 * Lays out small trees through the shared fixture and checks where the children land. Each test
 * adds nodes parent first, calls `run` once and then reads results by index: the first node added
 * is 0, its first child 1, and so on. A child names its parent by that index, so the order of the
 * `add` calls matters. Expected positions are worked out by hand from box sizes, insets, gaps and
 * free room.
 */
#include <gtest/gtest.h>

#include "layout_fixture.h"

namespace tovu_ui::layout {
namespace {

using testing::box;
using testing::Fixture;
using testing::row;

// `starts` must hold at least `items` entries, since the loop below indexes it by item.
struct Placed {
  const char* name;
  Distribute justify;
  float width;
  int items;
  std::vector<float> starts;
};

TEST(PlaceChildren, JustifyContent) {
  // Boxes are 50 wide. Two in 300 leave 200 free: evenly makes three gaps of 66.67, so the second
  // starts at 66.67 + 50 + 66.67 = 183.33. Two in 80 leave -20, and centring puts half of it, -10,
  // before the first.
  const Placed cases[] = {
      {"space between three", Distribute::SpaceBetween, 300, 3, {0, 125, 250}},
      {"space between one stays at the start", Distribute::SpaceBetween, 300, 1, {0}},
      {"space evenly short of room is centred", Distribute::SpaceEvenly, 80, 2, {-10, 40}},
      {"space around short of room is centred", Distribute::SpaceAround, 80, 2, {-10, 40}},
      {"space between short of room stays", Distribute::SpaceBetween, 80, 2, {0, 50}},
      {"center short of room", Distribute::Center, 80, 2, {-10, 40}},
      {"end", Distribute::End, 300, 2, {200, 250}},
      {"space around", Distribute::SpaceAround, 300, 2, {50, 200}},
      {"space evenly", Distribute::SpaceEvenly, 300, 2, {66.666664f, 183.33333f}},
  };
  for (const Placed& c : cases) {
    Fixture f;
    NodeInputs r = row(c.width, 50);
    r.justify_content = c.justify;
    f.add(r);
    for (int i = 0; i < c.items; ++i) f.add(box(50, 10), 0);
    f.run(1000, 1000);
    for (int i = 0; i < c.items; ++i) {
      EXPECT_FLOAT_EQ(f[static_cast<NodeId>(i + 1)].rect.min.x, c.starts[i]) << c.name;
    }
  }
}

TEST(PlaceChildren, CrossAlignmentInOneLine) {
  // The row is 110 tall with a top inset of 10, which leaves 100. A box 20 tall then has 80 to
  // spare: 40 above it when centred, 80 at the end.
  const std::pair<Align, float> cases[] = {
      {Align::Start, 0}, {Align::Center, 40}, {Align::End, 80}, {Align::Stretch, 0}};
  for (auto [align, y] : cases) {
    Fixture f;
    NodeInputs r = row(300, 110);
    r.inset = {10, 0, 0, 0};
    r.align_items = align;
    f.add(r);
    f.add(box(50, 20), 0);
    f.run(1000, 1000);
    EXPECT_EQ(f[1].rect.min.y, 10 + y) << static_cast<int>(align);
  }
}

TEST(PlaceChildren, WrappedLinesStackWithTheirGap) {
  Fixture f;
  NodeInputs r = row(100, 200);
  r.wrap = true;
  r.line_gap = 10;
  f.add(r);
  f.add(box(60, 30), 0);
  f.add(box(60, 50), 0);
  f.add(box(30, 10), 0);
  f.run(1000, 1000);
  // 60 + 60 exceeds 100, so the second box wraps; 60 + 30 fits, so the third joins it. Line two
  // starts at 30 + 10 = 40.
  EXPECT_EQ(f[1].rect.min.y, 0);
  EXPECT_EQ(f[2].rect.min.y, 40);
  EXPECT_EQ(f[3].rect.min, (Vec2{60, 40}));
  EXPECT_EQ(f.tree.lines[f[0].first_line + 1].cross_size, 50);
}

TEST(PlaceChildren, ScrollOffsetMovesChildrenNotTheContentSize) {
  Vec2 sizes[2];
  for (int scrolled = 0; scrolled < 2; ++scrolled) {
    Fixture f;
    NodeInputs c = testing::column(200, 100);
    c.inset = {5, 5, 5, 5};
    c.overflow = Overflow::Scroll;
    c.scroll_offset = {0, scrolled ? 120.0f : 0.0f};
    f.add(c);
    f.add(box(100, 300), 0);
    f.run(1000, 1000);
    EXPECT_EQ(f[1].rect.min.y, scrolled ? 5 - 120 : 5);
    sizes[scrolled] = f[0].content_size;
  }
  EXPECT_EQ(sizes[0], sizes[1]);
  // 300 plus insets of 5 above and below gives 310; the 110 needed across is less than the box's
  // own 200.
  EXPECT_EQ(sizes[0], (Vec2{200, 310}));
}

TEST(PlaceChildren, AbsoluteChildrenPinToTheBorderBox) {
  Fixture f;
  NodeInputs c = testing::column(200, 100);
  c.inset = {7, 7, 7, 7};
  c.scroll_offset = {0, 50};
  f.add(row(500, 500));
  f.add(box(10, 10), 0);
  f.add(c, 0);
  NodeInputs pin = box(20, 10);
  pin.absolute = true;
  pin.anchor = Anchor::BottomRight;
  pin.offset = {-8, -8};
  pin.margin = {3, 3, 3, 3};
  const NodeId p = f.add(pin, 2);
  NodeInputs centred = box(20, 10);
  centred.absolute = true;
  centred.anchor = Anchor::Center;
  const NodeId m = f.add(centred, 2);
  f.run(1000, 1000);
  const Rect parent = f[2].rect;
  // Only the offset counts: margin, inset and scroll offset leave the pinned corner alone.
  EXPECT_EQ(f[p].rect.max, (parent.max - Vec2{8, 8}));
  EXPECT_EQ(f[m].rect.center(), parent.center());
  EXPECT_EQ(f[2].content_size, (Vec2{200, 100}));  // outside the extent
}

TEST(PlaceChildren, ContentSizeOfALeafIsItsOwnSize) {
  Fixture f;
  f.add(row(300, 200));
  f.add(box(40, 30), 0);
  f.run(1000, 1000);
  EXPECT_EQ(f[1].content_size, (Vec2{40, 30}));
}

TEST(PlaceChildren, StacksAlignBothAxes) {
  Fixture f;
  NodeInputs s = row(100, 60);
  s.kind = LayoutKind::Stack;
  s.align_items = Align::Center;
  f.add(s);
  f.add(box(20, 20), 0);
  NodeInputs end = box(10, 10);
  end.align_self = Align::End;
  end.margin = {0, 5, 5, 0};
  f.add(end, 0);
  f.run(1000, 1000);
  EXPECT_EQ(f[1].rect.min, (Vec2{40, 20}));
  // Right and bottom margins of 5 hold it off the end: 100 - 5 - 10 = 85 and 60 - 5 - 10 = 45.
  EXPECT_EQ(f[2].rect.min, (Vec2{85, 45}));
}

}  // namespace
}  // namespace tovu_ui::layout
