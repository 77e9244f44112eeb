/*
 * Checks how a frame tree grows node by node and how one tree serves pass after pass. The first
 * tests append a few nodes under a root and read back what the tree derived from them: ancestor
 * styles, repeats, floating roots, answered rectangles and scroll shifts. The later ones describe
 * a pass as a list of random shapes and play it through restart, place and finish_append. The same
 * shapes played into a new tree give the expected result, so anything left over from an earlier
 * pass shows up as a difference.
 */
#include "tovu_ui/frame/frame_tree.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_support/alloc_counter.h"
#include "tovu_ui/style/theme.h"

namespace tovu_ui::frame {
namespace {

Node node(std::uint64_t id, std::optional<NodeIndex> parent) {
  Node n;
  n.id = Id{id};
  n.parent = parent;
  return n;
}

// The root lands at index 0, which is why the tests write a plain 0 for a parent that is the root.
FrameTree root_only() {
  return FrameTree::with_root(node(kRootId.value, std::nullopt));
}

TEST(FrameTree, ScopedStylesRunFromTheOutermostAncestor) {
  FrameTree t = root_only();
  NodeIndex a = t.append(node(1, 0), {});
  NodeIndex b = t.append(node(2, a), {});
  NodeIndex c = t.append(node(3, b), {});
  auto styled = [](float gap) {
    style::Style s;
    s.gap = gap;
    return s;
  };
  t.nodes[0].scoped_styles = {styled(1), styled(2)};
  t.nodes[a].scoped_styles = {styled(3)};
  // Node b between a and c has no styles and adds nothing, so the chain for c is {1, 2} from the
  // root, {3} from a, then c's own {4, 5}.
  t.nodes[c].scoped_styles = {styled(4), styled(5)};
  std::vector<float> order;
  for (const style::Style& s : t.scoped_styles(c)) order.push_back(*s.gap);
  EXPECT_EQ(order, (std::vector<float>{1, 2, 3, 4, 5}));
  order.clear();
  for (const style::Style& s : t.scoped_styles(0)) order.push_back(*s.gap);
  EXPECT_EQ(order, (std::vector<float>{1, 2}));
}

TEST(FrameTree, RepeatsSpreadToEverythingBuiltUnderThem) {
  FrameTree t = root_only();
  NodeIndex first = t.append(node(7, 0), {});
  NodeIndex again = t.append(node(7, 0), {});
  NodeIndex inside = t.append(node(8, again), {});
  // The second 7 is a repeat because the id is taken. Node 8 is marked too, although its id is
  // new, because its parent is a repeat; it can still be found and is not listed among the
  // repeated ids.
  EXPECT_EQ(t.repeated, (std::vector<bool>{false, false, true, true}));
  EXPECT_EQ(t.find(Id{7}), first);
  EXPECT_EQ(t.find(Id{8}), inside);
  EXPECT_EQ(t.ids.repeated(), std::vector<Id>{Id{7}});
  EXPECT_EQ(t.nodes[0].children, (std::vector<NodeIndex>{first, again}));
}

TEST(FrameTree, FloatingRootsKeepTheirOwnerAndLeaveTheLastCommittedAlone) {
  FrameTree t = root_only();
  NodeIndex button = t.append(node(1, 0), {});
  Append floating;
  floating.floating_owner = button;
  NodeIndex popup = t.append(node(2, 0), floating);
  // The row gets the same options as the popup but hangs under it, so it becomes neither a
  // floating root nor an owned node.
  NodeIndex row = t.append(node(3, popup), floating);
  EXPECT_EQ(t.last_committed, button);
  EXPECT_EQ(t.floating_roots, (std::vector<FloatingRoot>{{popup, button}}));
  EXPECT_EQ(t.owner_of(popup), button);
  EXPECT_EQ(t.owner_of(row), std::nullopt);
}

TEST(FrameTree, AnsweredRectanglesOnlyForFreshIdsThatAskForOne) {
  FrameTree t = root_only();
  Append wants;
  wants.read = tovu_core::geom::Rect::from_xywh(0, 0, 5, 5);
  wants.wants_record = true;
  t.append(node(1, 0), wants);
  t.append(node(1, 0), wants);  // a repeat reads nothing of its own
  t.append(node(2, 0), {});
  ASSERT_EQ(t.answered.size(), 1u);
  EXPECT_EQ(t.answered[0].node, 1u);
}

TEST(FrameTree, ShiftCountsScrollAncestorsButSparesAnAbsoluteChildItsOwnViewport) {
  FrameTree t = root_only();
  Node outer = node(10, 0);
  outer.scroll_motion = 0;
  outer.scroll_offset = {0, 30};
  NodeIndex o = t.append(std::move(outer), {});
  NodeIndex plain = t.append(node(11, o), {});
  Node inner = node(12, plain);
  inner.scroll_motion = 1;
  inner.scroll_offset = {5, 0};
  NodeIndex i = t.append(std::move(inner), {});
  // The old offsets are keyed by id and not by node index, so they can be matched after the tree
  // is rebuilt.
  ScrollOffsets previous{{Id{10}, {0, 10}}, {Id{12}, {15, 0}}};
  // (15 - 5, 0) from the inner viewport, (0, 10 - 30) from the outer one.
  EXPECT_EQ(t.answered_shift(i, false, &previous), (Vec2{10, -20}));
  // With the flag set, the node's own (10, 0) drops out and the outer viewport's (0, -20) remains.
  EXPECT_EQ(t.answered_shift(i, true, &previous), (Vec2{0, -20}));
  // Without a previous frame the old offsets count as 0.
  EXPECT_EQ(t.answered_shift(i, false, nullptr), (Vec2{-5, -30}));
  EXPECT_EQ(t.answered_shift(0, false, &previous), (Vec2{0, 0}));
}

TEST(FrameTree, KeptLooksStayPutAsTheStoreGrowsAndTheTreeMovesAndTheNextRootMayBeOne) {
  FrameTree t = root_only();
  std::vector<const style::ResolvedStyle*> kept;
  for (int i = 0; i < 300; ++i) {
    style::ResolvedStyle look;
    look.gap = static_cast<float>(i);
    kept.push_back(&t.styles.keep(look));
  }
  FrameTree moved = std::move(t);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(kept[i]->gap, static_cast<float>(i)) << i;
  // The 300 looks kept in the loop, and one that the store held before it.
  EXPECT_EQ(moved.styles.size(), 301u);

  // A root taking a look of the previous pass gets a copy in the restarted store.
  Node root = node(kRootId.value, std::nullopt);
  root.style = NodeStyle(*kept[250]);
  moved.restart(std::move(root));
  EXPECT_EQ(moved.styles.size(), 1u);
  EXPECT_EQ(moved.nodes[0].style->gap, 250);
  // The root's look is the single entry of the store, and the node does not own it.
  EXPECT_FALSE(moved.nodes[0].style.owns());
}

// One node of a pass as the Ui places it: under an earlier node, with a text of some length, grid
// tracks, a drawing of some commands or scoped styles.
struct Shaped {
  NodeIndex parent = 0;
  std::size_t text = 0;     // 0: no text, else a text of that many bytes
  std::size_t drawing = 0;  // 0: no drawing, else that many commands
  bool tracks = false;
  bool scoped = false;
};

std::vector<Shaped> random_shape(std::mt19937& rng, bool scoped) {
  // Between 1 and 60 nodes. Texts are at most 60 bytes long as well, which fits the 64 letters
  // build_pass cuts them from.
  std::vector<Shaped> shape(1 + rng() % 60);
  for (std::size_t i = 0; i < shape.size(); ++i) {
    Shaped& s = shape[i];
    s.parent = static_cast<NodeIndex>(rng() % (i + 1));  // the root or a node placed before
    if (rng() % 3 == 0) s.text = 1 + rng() % 60;
    // A node has one content, so a drawing is drawn by lot just for nodes without text.
    if (!s.text && rng() % 5 == 0) s.drawing = 1 + rng() % 9;
    s.tracks = rng() % 6 == 0;
    s.scoped = scoped && rng() % 9 == 0;
  }
  return shape;
}

void build_pass(FrameTree& t, const std::vector<Shaped>& shape) {
  // Both are static so that they outlive the pointer and the view handed to the tree, and so that
  // building them costs allocations in the first pass alone. The allocation test depends on that.
  static const layout::GridTracks tracks{{layout::Size::fixed(4), layout::Size::fraction(1)}, {}};
  static const std::string letters(64, 'x');
  t.restart(node(kRootId.value, std::nullopt));
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const Shaped& s = shape[i];
    // Asked for before the node is placed, as a recording canvas does.
    tovu_gfx::DisplayList list = t.take_spare_drawing(t.nodes.size());
    Node& n = t.place();
    // Ids run from 100 to 122, so node 24 of a pass (i = 23) repeats the id of node 1.
    n.id = Id{100 + i % 23};  // some ids repeat
    n.parent = s.parent;
    Append how;
    if (s.text) {
      n.content = content::Text{{}, true};
      how.text = std::string_view(letters).substr(0, s.text);
    }
    if (s.drawing) {
      // Clearing first makes each command anew, where resize alone would keep the old ones; the
      // storage stays for reuse.
      list.commands.clear();
      list.commands.resize(s.drawing);
      n.content = content::Drawing{std::move(list)};
    }
    if (s.tracks) how.tracks = &tracks;
    // Shape i becomes node i + 1, since the root takes index 0.
    if (s.scoped) t.add_scoped_style(static_cast<NodeIndex>(i + 1), style::Style{});
    t.finish_append(how);
  }
}

void expect_same_nodes(const FrameTree& a, const FrameTree& b, int pass) {
  ASSERT_EQ(a.nodes.size(), b.nodes.size()) << pass;
  EXPECT_EQ(a.repeated, b.repeated) << pass;
  for (std::size_t i = 0; i < a.nodes.size(); ++i) {
    const Node& x = a.nodes[i];
    const Node& y = b.nodes[i];
    EXPECT_EQ(x.id, y.id) << pass << " node " << i;
    EXPECT_EQ(x.parent, y.parent) << pass << " node " << i;
    EXPECT_EQ(x.children, y.children) << pass << " node " << i;
    EXPECT_EQ(x.scoped_styles.size(), y.scoped_styles.size()) << pass << " node " << i;
    ASSERT_EQ(x.grid_tracks != nullptr, y.grid_tracks != nullptr) << pass << " node " << i;
    if (x.grid_tracks) {
      EXPECT_EQ(x.grid_tracks->columns.size(), y.grid_tracks->columns.size());
    }
    // The alternatives must agree before the std::get calls below, which throw on a mismatch.
    ASSERT_EQ(x.content.index(), y.content.index()) << pass << " node " << i;
    if (const auto* text = std::get_if<content::Text>(&x.content)) {
      EXPECT_EQ(text->text, std::get<content::Text>(y.content).text) << pass << " node " << i;
    }
    if (const auto* drawing = std::get_if<content::Drawing>(&x.content)) {
      EXPECT_EQ(drawing->list.commands.size(),
                std::get<content::Drawing>(y.content).list.commands.size())
          << pass << " node " << i;
    }
  }
}

TEST(FrameTree, PassesPlacedOverLeftoverNodesMatchPassesBuiltFresh) {
  std::mt19937 rng(4242);
  FrameTree reused;
  for (int pass = 0; pass < 200; ++pass) {
    const std::vector<Shaped> shape = random_shape(rng, true);
    build_pass(reused, shape);
    FrameTree fresh;
    build_pass(fresh, shape);
    expect_same_nodes(reused, fresh, pass);
    // Passes 49, 99, 149 and 199 end with a move, and the pass after each of the first three
    // builds on the emptied tree.
    if (pass % 50 == 49) {
      // A tree moved away leaves an empty one that starts over.
      FrameTree moved = std::move(reused);
      EXPECT_TRUE(reused.nodes.empty());
      expect_same_nodes(moved, fresh, pass);
    }
  }
}

TEST(FrameTree, APassLikeThePreviousOneAllocatesNothing) {
  std::mt19937 rng(99);
  FrameTree t;
  for (int round = 0; round < 20; ++round) {
    const std::vector<Shaped> shape = random_shape(rng, false);
    // Two uncounted passes let the storage grow to this shape, so the third must find room for
    // everything. Scoped styles are switched off here, so the promise tested does not cover them.
    build_pass(t, shape);
    build_pass(t, shape);
    test_support::AllocationCounter counter;
    build_pass(t, shape);
    EXPECT_EQ(counter.count(), 0u) << round;
  }
}

using FrameTreeDeathTest = ::testing::Test;
// The statement runs in a child process, and the text is matched as a regular expression against
// what that process writes to its error stream.
TEST_F(FrameTreeDeathTest, AppendingWithoutAParentStops) {
  FrameTree t = root_only();
  EXPECT_DEATH(t.append(node(1, std::nullopt), {}),
               "every node but the root has a parent, build nodes through a Ui");
}

}  // namespace
}  // namespace tovu_ui::frame
