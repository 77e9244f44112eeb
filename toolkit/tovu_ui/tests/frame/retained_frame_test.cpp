#include "tovu_ui/frame/retained_frame.h"

#include <gtest/gtest.h>

#include <numbers>
#include <random>

namespace tovu_ui::frame {
namespace {

using tovu_core::geom::Rect;

// A tree built node by node with its rectangles, then retained.
struct Builder {
  FrameTree tree;
  FrameRects rects;

  Builder() {
    Node root;
    root.id = kRootId;
    tree = FrameTree::with_root(std::move(root));
    rects.rects.push_back(Rect::from_xywh(0, 0, 800, 600));
    rects.content_sizes.push_back({0, 0});
  }
  NodeIndex add(std::uint64_t id, NodeIndex parent, Rect r, Senses senses = {}) {
    Node n;
    n.id = Id{id};
    n.parent = parent;
    n.senses = senses;
    n.layer = tree.nodes[parent].layer;
    rects.rects.push_back(r);
    rects.content_sizes.push_back(r.size());
    return tree.append(std::move(n), {});
  }
  Node& operator[](NodeIndex i) { return tree.nodes[i]; }
  RetainedFrame done() { return RetainedFrame::make(std::move(tree), std::move(rects)); }
};

Senses clicks() {
  Senses s;
  s.click = true;
  return s;
}

void expect_near(Rect got, Rect want) {
  EXPECT_NEAR(got.min.x, want.min.x, 1e-3);
  EXPECT_NEAR(got.min.y, want.min.y, 1e-3);
  EXPECT_NEAR(got.max.x, want.max.x, 1e-3);
  EXPECT_NEAR(got.max.y, want.max.y, 1e-3);
}

Id hit_id(const RetainedFrame& f, Vec2 p) {
  const interaction::HitTarget* t = f.hit_test.hit(p);
  return t ? t->id : Id{};
}

TEST(RetainedFrame, QuarterTurnSwapsTheDrawnBoundsAndMapsBack) {
  Builder b;
  NodeIndex bar = b.add(1, 0, Rect::from_xywh(0, 0, 100, 20), clicks());
  b[bar].style.edit().transform = Transform::rotate(std::numbers::pi_v<float> / 2);
  RetainedFrame f = b.done();
  expect_near(f.drawn_bounds(bar), Rect{{40, -40}, {60, 60}});
  // The layout point (90, 10) turns about the centre (50, 10) to (50, 50).
  Vec2 back = f.to_layout_space(Id{1}, {50, 50});
  EXPECT_NEAR(back.x, 90, 1e-3);
  EXPECT_NEAR(back.y, 10, 1e-3);
  EXPECT_EQ(hit_id(f, {50, 50}), Id{1});
  EXPECT_EQ(hit_id(f, {90, 10}), Id{}) << "the unturned spot is empty now";
  EXPECT_EQ(f.to_layout_space(Id{99}, {3, 4}), (Vec2{3, 4}));
}

TEST(RetainedFrame, NothingIsHitThroughAClipScaledToNothing) {
  Builder b;
  NodeIndex clip = b.add(1, 0, Rect::from_xywh(0, 0, 100, 100));
  b[clip].style.edit().clip = true;
  b[clip].style.edit().transform = Transform::scale(0);
  b.add(2, clip, Rect::from_xywh(0, 0, 100, 100), clicks());
  RetainedFrame f = b.done();
  EXPECT_EQ(hit_id(f, {50, 50}), Id{});
  EXPECT_EQ(f.to_layout_space(Id{1}, {7, 8}), (Vec2{7, 8}));
}

TEST(RetainedFrame, AClippedChildOutsideItsParentCutsOffItsDescendants) {
  Builder b;
  NodeIndex parent = b.add(1, 0, Rect::from_xywh(0, 0, 100, 100));
  b[parent].style.edit().clip = true;
  NodeIndex outside = b.add(2, parent, Rect::from_xywh(200, 0, 50, 50));
  b[outside].style.edit().clip = true;
  b.add(3, outside, Rect::from_xywh(200, 0, 50, 50), clicks());
  NodeIndex inside = b.add(4, parent, Rect::from_xywh(10, 10, 200, 20), clicks());
  (void)inside;
  RetainedFrame f = b.done();
  ASSERT_EQ(f.hit_test.targets().size(), 2u);
  EXPECT_EQ(f.hit_test.targets()[0].clip_bound, Rect{});
  EXPECT_EQ(hit_id(f, {210, 10}), Id{});
  EXPECT_EQ(hit_id(f, {50, 15}), Id{4});
  EXPECT_EQ(hit_id(f, {150, 15}), Id{}) << "cut at the parent's edge";
}

TEST(RetainedFrame, AFocusTrapLimitsTheFocusOrder) {
  Builder b;
  Senses focus;
  focus.focus = true;
  NodeIndex behind = b.add(1, 0, Rect::from_xywh(0, 0, 10, 10), focus);
  b[behind].focusable = true;
  NodeIndex modal = b.add(2, 0, Rect::from_xywh(0, 0, 10, 10));
  b[modal].traps_focus = true;
  for (std::uint64_t id : {3, 4}) {
    NodeIndex i = b.add(id, modal, Rect::from_xywh(0, 0, 10, 10), focus);
    b[i].focusable = true;
  }
  RetainedFrame f = b.done();
  EXPECT_EQ(f.focus_order, (std::vector<Id>{Id{3}, Id{4}}));
  EXPECT_TRUE(f.hit_test.targets().empty()) << "focus alone makes no hit target";
}

TEST(RetainedFrame, APopupInAnotherLayerInheritsNeitherTransformNorClip) {
  Builder b;
  NodeIndex owner = b.add(1, 0, Rect::from_xywh(0, 0, 100, 100));
  b[owner].style.edit().clip = true;
  b[owner].style.edit().transform = Transform::scale(2);
  Node popup;
  popup.id = Id{2};
  popup.parent = owner;
  popup.layer = 3;
  popup.senses = clicks();
  b.rects.rects.push_back(Rect::from_xywh(300, 300, 50, 50));
  b.rects.content_sizes.push_back({});
  NodeIndex p = b.tree.append(std::move(popup), {});
  RetainedFrame f = b.done();
  EXPECT_EQ(f.transforms[p], std::nullopt);
  EXPECT_EQ(hit_id(f, {310, 310}), Id{2});
  EXPECT_TRUE(f.hit_test.targets()[0].clips.empty());
}

TEST(RetainedFrame, RepeatedIdsKeepTheirFirstNodeInEveryMap) {
  Builder b;
  for (int n = 0; n < 2; ++n) {
    NodeIndex i = b.add(5, 0, Rect::from_xywh(n * 100.0f, 0, 50, 50), clicks());
    b[i].focusable = true;
    b[i].takes_text_input = true;
    b[i].scroll_motion = 0;
    b[i].scroll_offset = {0, n * 10.0f};
  }
  RetainedFrame f = b.done();
  EXPECT_EQ(f.index_of(Id{5}), 1u);
  EXPECT_EQ(f.rect_of(Id{5}), Rect::from_xywh(0, 0, 50, 50));
  EXPECT_EQ(f.scroll_offsets.at(Id{5}), (Vec2{0, 0}));
  EXPECT_EQ(f.focus_order, std::vector<Id>{Id{5}});
  EXPECT_EQ(f.text_input_ids, std::vector<Id>{Id{5}});
  EXPECT_EQ(f.hit_test.targets().size(), 2u);
}

// A hinted look-up answers as the table does, whatever the hint: random trees with repeated
// ids, hints at the node, at its repeats, elsewhere and past the end.
TEST(RetainedFrame, HintedIndexMatchesTheTable) {
  std::mt19937 rng(30);
  for (int round = 0; round < 50; ++round) {
    Builder b;
    const int count = 1 + static_cast<int>(rng() % 60);
    for (int k = 0; k < count; ++k) {
      const auto parent = static_cast<NodeIndex>(rng() % b.tree.nodes.size());
      b.add(1 + rng() % 20, parent, Rect::from_xywh(0, 0, 10, 10));
    }
    const RetainedFrame f = b.done();
    const auto n = static_cast<NodeIndex>(f.tree.nodes.size());
    for (std::uint64_t id = 0; id <= 21; ++id) {
      for (NodeIndex hint = 0; hint <= n + 1; ++hint) {
        ASSERT_EQ(f.index_of(Id{id}, hint), f.index_of(Id{id}))
            << round << " " << id << " " << hint;
      }
    }
    ASSERT_EQ(f.index_of(kRootId, 0), std::optional<NodeIndex>(0));
  }
}

TEST(RetainedFrame, HitShapesAndScrollRoom) {
  Builder b;
  NodeIndex list = b.add(1, 0, Rect::from_xywh(0, 0, 100, 40), [] {
    Senses s;
    s.scroll = true;
    return s;
  }());
  b[list].style.edit().corner_radii = {30, 30, -1, std::nanf("")};
  b[list].scroll_motion = 0;
  b[list].scroll_axes = 0;
  b[list].scroll_offset = {0, 5};
  b.rects.content_sizes[list] = {300, 140};
  b.add(2, list, Rect::from_xywh(0, 0, 10, 10), clicks());
  RetainedFrame f = b.done();
  const interaction::HitTarget& area = f.hit_test.targets()[0];
  // 30 + 0 over a 40-high side fits; the top side's 60 over 100 also fits.
  EXPECT_EQ(area.shape.radii, (std::array<float, 4>{30, 30, 0, 0}));
  EXPECT_EQ(area.max_offset, (Vec2{0, 100})) << "vertical only";
  EXPECT_EQ(area.offset, (Vec2{0, 5}));
  EXPECT_EQ(f.hit_test.targets()[1].scroll_parent, Id{1});
}

TEST(RetainedFrame, TextPlacementOfThePreviousFrame) {
  Builder b;
  NodeIndex field = b.add(1, 0, Rect::from_xywh(10, 10, 200, 30));
  b[field].style.edit().padding = {4, 8, 4, 8};
  b[field].style.edit().border.widths = {1, 1, 1, 1};
  b[field].style.edit().text_align = 2;
  RetainedFrame f = b.done();
  std::optional<PreviousText> text = f.previous_text(Id{1});
  ASSERT_TRUE(text);
  EXPECT_EQ(text->insets, (std::array<float, 4>{5, 9, 5, 9}));
  EXPECT_EQ(text->content_box, (Rect{{19, 15}, {201, 35}}));
  EXPECT_EQ(text->align, 2);
  EXPECT_FALSE(f.previous_text(Id{2}));
}

}  // namespace
}  // namespace tovu_ui::frame
