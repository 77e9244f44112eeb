/*
 * Checks what a retained frame answers once a finished tree and its rectangles are handed to it:
 * drawn bounds, hits, focus order, scroll room, text placement and look-ups by id. The hand-made
 * cases go through Builder, which keeps nodes and rectangles in step, and compare with numbers
 * worked out on paper. The random cases make the same nodes into frames by different routes, or
 * over the storage of an earlier frame, and demand equal answers. The last test compares two ways
 * of intersecting clip rectangles down to the bits.
 */
#include "tovu_ui/frame/retained_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>

namespace tovu_ui::frame {
namespace {

using tovu_core::geom::Rect;

// A tree built node by node with its rectangles, then retained.
struct Builder {
  FrameTree tree;
  // Parallel to tree.nodes: entry i of both lists belongs to node i. Whoever appends to the tree
  // directly has to push a rectangle and a content size as well.
  FrameRects rects;

  Builder() {
    Node root;
    root.id = kRootId;
    tree = FrameTree::with_root(std::move(root));
    rects.rects.push_back(Rect::from_xywh(0, 0, 800, 600));
    rects.content_sizes.push_back({0, 0});
  }
  // The parent must already be in the tree, because its layer is copied. The content size equals
  // the rectangle's size, which leaves no scroll room unless a test overwrites it.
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
  // Moves the tree and the rectangles out, so this is the last call on a builder.
  RetainedFrame done() { return RetainedFrame::make(std::move(tree), std::move(rects)); }
};

Senses clicks() {
  Senses s;
  s.click = true;
  return s;
}

// The turned corners come from a float approximation of pi, so they are compared with a tolerance
// and not exactly.
void expect_near(Rect got, Rect want) {
  EXPECT_NEAR(got.min.x, want.min.x, 1e-3);
  EXPECT_NEAR(got.min.y, want.min.y, 1e-3);
  EXPECT_NEAR(got.max.x, want.max.x, 1e-3);
  EXPECT_NEAR(got.max.y, want.max.y, 1e-3);
}

// A miss gives Id{}, which the tests compare against to say that nothing was hit.
Id hit_id(const RetainedFrame& f, Vec2 p) {
  const interaction::HitTarget* t = f.hit_test.hit(p);
  return t ? t->id : Id{};
}

TEST(RetainedFrame, QuarterTurnSwapsTheDrawnBoundsAndMapsBack) {
  Builder b;
  NodeIndex bar = b.add(1, 0, Rect::from_xywh(0, 0, 100, 20), clicks());
  b[bar].style.edit().transform = Transform::rotate(std::numbers::pi_v<float> / 2);
  RetainedFrame f = b.done();
  // Turned about its centre (50, 10), the 100 by 20 bar becomes 20 wide and 100 high: x from 40 to
  // 60, y from -40 to 60.
  expect_near(f.drawn_bounds(bar), Rect{{40, -40}, {60, 60}});
  // The layout point (90, 10) turns about the centre (50, 10) to (50, 50).
  Vec2 back = f.to_layout_space(Id{1}, {50, 50});
  EXPECT_NEAR(back.x, 90, 1e-3);
  EXPECT_NEAR(back.y, 10, 1e-3);
  EXPECT_EQ(hit_id(f, {50, 50}), Id{1});
  EXPECT_EQ(hit_id(f, {90, 10}), Id{}) << "the unturned spot is empty now";
  // An id without a node leaves the point as it was.
  EXPECT_EQ(f.to_layout_space(Id{99}, {3, 4}), (Vec2{3, 4}));
}

TEST(RetainedFrame, NothingIsHitThroughAClipScaledToNothing) {
  Builder b;
  NodeIndex clip = b.add(1, 0, Rect::from_xywh(0, 0, 100, 100));
  b[clip].style.edit().clip = true;
  // A scale of 0 has no inverse, so no point can be mapped back into the clip. Hits beneath it
  // fail, and to_layout_space returns its input.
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
  // Nodes 3 and 4 sense clicks and become targets. Node 3 stays in the list although the clips 0
  // to 100 and 200 to 250 do not meet; its bound is simply empty.
  ASSERT_EQ(f.hit_test.targets().size(), 2u);
  EXPECT_EQ(f.hit_test.targets()[0].clip_bound, Rect{});
  EXPECT_EQ(hit_id(f, {210, 10}), Id{});
  EXPECT_EQ(hit_id(f, {50, 15}), Id{4});
  // Node 4 reaches from x = 10 to 210, but its parent's clip ends at 100, so 50 hits and 150 does
  // not.
  EXPECT_EQ(hit_id(f, {150, 15}), Id{}) << "cut at the parent's edge";
}

TEST(RetainedFrame, AFocusTrapLimitsTheFocusOrder) {
  Builder b;
  Senses focus;
  focus.focus = true;
  NodeIndex behind = b.add(1, 0, Rect::from_xywh(0, 0, 10, 10), focus);
  b[behind].focusable = true;
  NodeIndex modal = b.add(2, 0, Rect::from_xywh(0, 0, 10, 10));
  // Node 1 is focusable but lies outside the trap, so it drops out of the order. The trap itself
  // is not focusable and is not listed either.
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
  // Appended by hand because add would give the popup its owner's layer, and the differing layer
  // is what cuts the inheritance.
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
  // The popup lies far outside its owner's clip, even when that is doubled in size, so an
  // inherited clip would turn this hit into a miss.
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
    // The first node has offset (0, 0) and the second (0, 10), so the map shows which of the two
    // it kept.
    b[i].scroll_offset = {0, n * 10.0f};
  }
  RetainedFrame f = b.done();
  EXPECT_EQ(f.index_of(Id{5}), 1u);
  EXPECT_EQ(f.rect_of(Id{5}), Rect::from_xywh(0, 0, 50, 50));
  EXPECT_EQ(f.scroll_offsets.at(Id{5}), (Vec2{0, 0}));
  EXPECT_EQ(f.focus_order, std::vector<Id>{Id{5}});
  EXPECT_EQ(f.text_input_ids, std::vector<Id>{Id{5}});
  // Hit targets are made per node and not per id, so the repeat can still be hit at its own place.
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
      // Ids are drawn from 1 to 20, so the look-ups of 0 and 21 below cover ids this loop gives to
      // no node.
      b.add(1 + rng() % 20, parent, Rect::from_xywh(0, 0, 10, 10));
    }
    const RetainedFrame f = b.done();
    const auto n = static_cast<NodeIndex>(f.tree.nodes.size());
    for (std::uint64_t id = 0; id <= 21; ++id) {
      // The last node is n - 1, so the hints n and n + 1 point past the end and must still give
      // the table's answer.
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
  // The negative and the NaN radius both have to come out as 0.
  b[list].style.edit().corner_radii = {30, 30, -1, std::nanf("")};
  b[list].scroll_motion = 0;
  b[list].scroll_axes = 0;
  b[list].scroll_offset = {0, 5};
  // Replaces the size set by add. Down there is 140 - 40 = 100 of room; across there would be 300
  // - 100 = 200, but the axes value 0 rules that direction out.
  b.rects.content_sizes[list] = {300, 140};
  b.add(2, list, Rect::from_xywh(0, 0, 10, 10), clicks());
  RetainedFrame f = b.done();
  const interaction::HitTarget& area = f.hit_test.targets()[0];
  // 30 + 0 over a 40-high side fits; the top side's 60 over 100 also fits.
  EXPECT_EQ(area.shape.radii, (std::array<float, 4>{30, 30, 0, 0}));
  EXPECT_EQ(area.max_offset, (Vec2{0, 100})) << "vertical only";
  EXPECT_EQ(area.offset, (Vec2{0, 5}));
  // The row inside the list names it as the viewport that scrolls it.
  EXPECT_EQ(f.hit_test.targets()[1].scroll_parent, Id{1});
}

TEST(RetainedFrame, TextPlacementOfThePreviousFrame) {
  Builder b;
  NodeIndex field = b.add(1, 0, Rect::from_xywh(10, 10, 200, 30));
  b[field].style.edit().padding = {4, 8, 4, 8};
  b[field].style.edit().border.widths = {1, 1, 1, 1};
  b[field].style.edit().text_align = tovu_ui::style::TextAlign::Left;
  RetainedFrame f = b.done();
  std::optional<PreviousText> text = f.previous_text(Id{1});
  ASSERT_TRUE(text);
  // Padding plus border on each side: 4 + 1 and 8 + 1. The field spans (10, 10) to (210, 40), so
  // taking 9 off left and right and 5 off top and bottom leaves (19, 15) to (201, 35).
  EXPECT_EQ(text->insets, (std::array<float, 4>{5, 9, 5, 9}));
  EXPECT_EQ(text->content_box, (Rect{{19, 15}, {201, 35}}));
  EXPECT_EQ(text->align, tovu_ui::style::TextAlign::Left);
  EXPECT_FALSE(f.previous_text(Id{2}));
}

// What a random node is made of, so the same tree can be built twice.
struct PlacedNode {
  Node node;
  Rect rect;
  Vec2 content;
};

std::vector<PlacedNode> random_nodes(std::mt19937& rng) {
  auto coin = [&](int in) { return rng() % in == 0; };
  // Includes lo but stays short of hi, since the fraction ends at 999 / 1000.
  auto number = [&](float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(rng() % 1000) / 1000.0f;
  };
  std::vector<PlacedNode> out;
  const int count = 1 + static_cast<int>(rng() % 80);
  for (int k = 0; k < count; ++k) {
    PlacedNode one;
    Node& n = one.node;
    // Index 0 is the root, which is not in the list, so parent p above 0 is out[p - 1]. The range
    // ends at the node placed just before.
    const auto parent = static_cast<NodeIndex>(rng() % (out.size() + 1));
    n.parent = parent;
    n.id = Id{1 + rng() % 25};  // repeats are common
    // One node in six gets a layer by lot and the others follow their parent, so whole subtrees
    // end up in another layer.
    n.layer = coin(6) ? static_cast<std::uint8_t>(rng() % 7)
                      : (parent == 0 ? Node::kContentLayer : out[parent - 1].node.layer);
    n.senses.click = coin(2);
    n.senses.hover = coin(3);
    n.senses.scroll = coin(5);
    n.focusable = coin(3);
    n.traps_focus = coin(12);
    n.takes_text_input = coin(6);
    n.scroll_motion = static_cast<std::uint8_t>(rng() % 3);
    n.scroll_axes = static_cast<std::uint8_t>(rng() % 3);
    n.scroll_offset = {number(0, 50), number(0, 50)};
    n.style.edit().clip = coin(3);
    n.style.edit().border.widths = {number(0, 3), number(0, 3), number(0, 3), number(0, 3)};
    n.style.edit().corner_radii = {number(0, 8), number(0, 8), number(0, 8), number(0, 8)};
    if (coin(8)) {
      // All four kinds are made before one is picked, so the count of random numbers used does not
      // depend on the pick. The scale of 0 brings in transforms without an inverse.
      const Transform kinds[] = {Transform::rotate(number(0, 3)), Transform::scale(number(0.5f, 2)),
                                 Transform::scale(0), Transform::translate(number(-9, 9), 4)};
      n.style.edit().transform = kinds[rng() % 4];
    }
    one.rect = Rect::from_xywh(number(0, 700), number(0, 500), number(0, 200), number(0, 120));
    one.content = {number(0, 400), number(0, 300)};
    out.push_back(std::move(one));
  }
  return out;
}

// Carries over the fields random_nodes sets. A field newly set there has to be added here too, or
// it is lost in both frames and the comparison no longer tests it.
Node copy_of(const Node& from) {
  Node n;
  n.parent = from.parent;
  n.id = from.id;
  n.layer = from.layer;
  n.senses = from.senses;
  n.focusable = from.focusable;
  n.traps_focus = from.traps_focus;
  n.takes_text_input = from.takes_text_input;
  n.scroll_motion = from.scroll_motion;
  n.scroll_axes = from.scroll_axes;
  n.scroll_offset = from.scroll_offset;
  n.style = *from.style;
  return n;
}

enum class Route { Registered, Unregistered, IdChangedAfterward };

// The nodes as a retained frame, made over `reuse`. Registered: appended, so the pass's table is
// taken over. Unregistered: pushed past the registry, so the frame builds its own. Changed: an id
// written after appending, which the frame must notice.
RetainedFrame retain(const std::vector<PlacedNode>& placed, Route route, RetainedFrame reuse) {
  Builder b;
  for (const PlacedNode& one : placed) {
    b.rects.rects.push_back(one.rect);
    b.rects.content_sizes.push_back(one.content);
    if (route == Route::Unregistered) {
      // Goes around append, so the tree's id registry does not learn of the node.
      b.tree.nodes.push_back(copy_of(one.node));
    } else {
      b.tree.append(copy_of(one.node), {});
    }
  }
  // The last node is a placed one as long as the list is not empty, which random_nodes ensures;
  // otherwise the root's id would be overwritten. 99 lies outside the drawn ids 1 to 25, so a
  // table taken over unchanged could not find it.
  if (route == Route::IdChangedAfterward) b[b.tree.nodes.size() - 1].id = Id{99};
  return RetainedFrame::make(std::move(b.tree), std::move(b.rects), std::move(reuse));
}

// The clip counts are asserted because the loop indexes both lists. A failed assertion leaves this
// helper alone, and the calling test goes on.
void expect_same_targets(const interaction::HitTarget& a, const interaction::HitTarget& b) {
  EXPECT_EQ(a.scroll_parent, b.scroll_parent);
  ASSERT_EQ(a.clips.size(), b.clips.size());
  for (std::size_t c = 0; c < a.clips.size(); ++c) {
    EXPECT_EQ(a.clips[c].kind, b.clips[c].kind);
    EXPECT_EQ(a.clips[c].to_clip, b.clips[c].to_clip);
    EXPECT_EQ(a.clips[c].rect, b.clips[c].rect);
  }
  EXPECT_EQ(a.clip_bound, b.clip_bound);
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.shape, b.shape);
  EXPECT_EQ(a.transform, b.transform);
  EXPECT_EQ(a.offset, b.offset);
  EXPECT_EQ(a.max_offset, b.max_offset);
  EXPECT_EQ(a.motion, b.motion);
  EXPECT_EQ(a.node, b.node);
  EXPECT_EQ(a.senses, b.senses);
  EXPECT_EQ(a.layer, b.layer);
}

// Taking the pass's id table over answers every question as building the table afresh does,
// on random trees with repeated ids, layers, clips, transforms and traps, each frame made over
// the previous one's storage; an id changed after appending falls back to building.
TEST(RetainedFrame, TakingThePassTableMatchesBuildingIt) {
  std::mt19937 rng(41);
  // One spare for each route, so each frame is made over the storage of its own predecessor.
  RetainedFrame spare[2];
  std::vector<PlacedNode> changed;
  for (int round = 0; round < 300; ++round) {
    std::vector<PlacedNode> placed = random_nodes(rng);
    const Route route = round % 3 == 2 ? Route::IdChangedAfterward : Route::Registered;
    RetainedFrame fast = retain(placed, route, std::move(spare[0]));
    // Set after the fast frame is made: that one got the new id past the registry, while the plain
    // one is built with it from the start.
    if (route == Route::IdChangedAfterward) placed.back().node.id = Id{99};
    RetainedFrame plain = retain(placed, Route::Unregistered, std::move(spare[1]));
    const auto n = static_cast<NodeIndex>(plain.tree.nodes.size());
    // Covers the drawn ids 1 to 25, the changed id 99 and many that no placed node has.
    for (std::uint64_t id = 0; id <= 100; ++id) {
      ASSERT_EQ(fast.index_of(Id{id}), plain.index_of(Id{id})) << round << " " << id;
      for (NodeIndex hint = 0; hint <= n; ++hint) {
        ASSERT_EQ(fast.index_of(Id{id}, hint), plain.index_of(Id{id})) << round << " " << id;
      }
    }
    ASSERT_EQ(fast.node_ids.size(), n);
    for (NodeIndex i = 0; i < n; ++i) {
      EXPECT_EQ(fast.node_ids[i].id, plain.node_ids[i].id);
      EXPECT_EQ(fast.node_ids[i].first, plain.node_ids[i].first);
      EXPECT_EQ(fast.drawn_bounds(i), plain.drawn_bounds(i));
    }
    EXPECT_EQ(fast.transforms, plain.transforms);
    EXPECT_EQ(fast.focus_order, plain.focus_order);
    EXPECT_EQ(fast.text_input_ids, plain.text_input_ids);
    EXPECT_EQ(fast.scroll_offsets, plain.scroll_offsets);
    ASSERT_EQ(fast.hit_test.targets().size(), plain.hit_test.targets().size()) << round;
    for (std::size_t t = 0; t < plain.hit_test.targets().size(); ++t) {
      expect_same_targets(fast.hit_test.targets()[t], plain.hit_test.targets()[t]);
    }
    for (int p = 0; p < 40; ++p) {
      // Untransformed rectangles end before x = 900 and y = 620, so the points cover the area they
      // can lie in and a strip below.
      const Vec2 at{static_cast<float>(rng() % 900), static_cast<float>(rng() % 650)};
      ASSERT_EQ(hit_id(fast, at), hit_id(plain, at)) << round;
    }
    // Moved after the last comparison, since the next round takes the frames apart for their
    // storage.
    spare[0] = std::move(fast);
    spare[1] = std::move(plain);
  }
}

// A frame made over an earlier frame's lists, whose hit targets are filled again, answers as one
// made from nothing: rounds of random trees of growing and shrinking size, clip chains included.
TEST(RetainedFrame, AFrameMadeOverAnEarlierOneMatchesAFreshOne) {
  std::mt19937 rng(43);
  RetainedFrame spare;
  for (int round = 0; round < 300; ++round) {
    const std::vector<PlacedNode> placed = random_nodes(rng);
    // The routes alternate, so lists left by a frame that took the pass's table are refilled by
    // one that builds its own, and the other way round.
    const Route route = round % 2 == 0 ? Route::Registered : Route::Unregistered;
    RetainedFrame reused = retain(placed, route, std::move(spare));
    const RetainedFrame fresh = retain(placed, Route::Unregistered, RetainedFrame{});
    ASSERT_EQ(reused.hit_test.targets().size(), fresh.hit_test.targets().size()) << round;
    for (std::size_t t = 0; t < fresh.hit_test.targets().size(); ++t) {
      expect_same_targets(reused.hit_test.targets()[t], fresh.hit_test.targets()[t]);
    }
    EXPECT_EQ(reused.transforms, fresh.transforms);
    EXPECT_EQ(reused.focus_order, fresh.focus_order);
    for (int p = 0; p < 40; ++p) {
      const Vec2 at{static_cast<float>(rng() % 900), static_cast<float>(rng() % 650)};
      ASSERT_EQ(hit_id(reused, at), hit_id(fresh, at)) << round;
    }
    spare = std::move(reused);
  }
}

// The four-sides-at-once clip bound equals the library route bit for bit: coordinates are drawn
// from a small pool so that ties, zeros of both signs, infinities and NaNs meet often.
TEST(RetainedFrame, FastClipBoundMatchesThePlainOneBitForBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Two values are below the smallest normal float, so a route that flushes such numbers to zero
  // would differ.
  const float pool[] = {0.0f,   -0.0f, 1.0f, -1.0f, 2.5f, 10.0f,  -10.0f,
                        100.0f, inf,   -inf, nan,   -nan, 1e-40f, -1e-40f};
  std::mt19937 rng(7);
  auto coordinate = [&] {
    if (rng() % 4 == 0) return std::uniform_real_distribution<float>(-50, 150)(rng);
    return pool[rng() % std::size(pool)];
  };
  // Nothing orders min and max, so inverted and empty rectangles are tested as well.
  auto rect = [&] {
    Rect r;
    r.min = {coordinate(), coordinate()};
    r.max = {coordinate(), coordinate()};
    return r;
  };
  // Compares bits because == holds 0 and -0 equal and a NaN unequal to itself. The copy needs a
  // Rect of exactly four floats, 16 bytes.
  auto bits = [](const Rect& r) {
    std::array<std::uint32_t, 4> out;
    std::memcpy(out.data(), &r, sizeof(r));
    return out;
  };
  int kept = 0;
  for (int i = 0; i < 200000; ++i) {
    const Rect box = rect();
    const Rect bound = rect();
    const Rect plain = clip_intersect(box, bound);
    ASSERT_EQ(bits(clip_intersect_fast(box, bound)), bits(plain))
        << i << ": (" << box.min.x << " " << box.min.y << " " << box.max.x << " " << box.max.y
        << ") (" << bound.min.x << " " << bound.min.y << " " << bound.max.x << " " << bound.max.y
        << ")";
    kept += plain.is_empty() ? 0 : 1;
  }
  // Guards the test itself: if nearly all intersections were empty, agreement would say little
  // about real overlaps.
  EXPECT_GT(kept, 5000);
}

}  // namespace
}  // namespace tovu_ui::frame
