#include "tovu_ui/access/access_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tovu_ui::access {
namespace {

TEST(AccessAction, ListMembershipComparesKindAndPayload) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Action> list = {actions::Click{}, actions::SetNumber{nan},
                                    actions::SetNumber{2.5f}, actions::SetText{"abcd"},
                                    actions::SetSelection{1, 4}};
  struct Case {
    Action probe;
    bool held;
  };
  const Case cases[] = {
      {actions::Click{}, true},
      {actions::Toggle{}, false},
      {actions::SetNumber{2.5f}, true},
      {actions::SetNumber{nan}, false},  // a NaN equals nothing, not even the NaN listed
      {actions::SetText{"abcd"}, true},
      {actions::SetText{"abc"}, false},  // whole strings, not prefixes
      {actions::SetSelection{1, 4}, true},
      {actions::SetSelection{1, 5}, false},
      {actions::ShowContextMenu{}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(slice_contains(c.probe, list), c.held) << "kind " << c.probe.index();
  }
}

TEST(AccessNode, ExpandableNodesListExpandAndCollapseOnce) {
  AccessNode node;
  node.actions.push_back(actions::Collapse{});
  mark_expandable(node, true);
  mark_expandable(node, false);
  EXPECT_EQ(node.expanded, std::optional<bool>(false));
  const std::vector<Action> want = {actions::Collapse{}, actions::Expand{}};
  EXPECT_EQ(node.actions, want);
}

TEST(AccessNode, NamingTwiceKeepsTheSecondNameAndCopiesAreDeep) {
  AccessNode node = AccessNode{}.with_name("first").with_name("second");
  node.actions.push_back(actions::SetText{"value"});
  AccessNode copy = node;
  node.name->assign("changed");
  std::get<actions::SetText>(node.actions[0]).text = "other";
  EXPECT_EQ(copy.name, "second");
  EXPECT_EQ(std::get<actions::SetText>(copy.actions[0]).text, "value");
}

// Lists held inline and spilled to the heap, copied, moved and assigned over one another in
// every pair of lengths, hold what a vector given the same actions holds; the texts are long
// enough to own heap storage, so a lost or doubled one shows under the sanitizers.
TEST(ActionList, CopiesMovesAndAssignmentsAcrossTheInlineSizeKeepEveryAction) {
  auto made = [](std::size_t n, char c) {
    std::vector<Action> want;
    ActionList list;
    for (std::size_t i = 0; i < n; ++i) {
      Action a =
          i % 2 ? Action{actions::SetText{std::string(20 + i, c)}} : Action{actions::Click{}};
      want.push_back(a);
      list.push_back(std::move(a));
    }
    return std::pair{list, want};
  };
  for (std::size_t n = 0; n <= 5; ++n) {
    for (std::size_t m = 0; m <= 5; ++m) {
      const auto [a, want_a] = made(n, 'a');
      const auto [b, want_b] = made(m, 'b');
      ActionList copy = a;
      EXPECT_EQ(copy, want_a) << n;
      ActionList moved = std::move(copy);
      EXPECT_EQ(moved, want_a) << n;
      EXPECT_TRUE(copy.empty());  // NOLINT: moved from on purpose
      ActionList target = b;
      target = a;
      EXPECT_EQ(target, want_a) << n << " over " << m;
      ActionList taken = b;
      taken = std::move(moved);
      EXPECT_EQ(taken, want_a) << n << " over " << m;
      taken.push_back(actions::Focus{});
      std::vector<Action> longer = want_a;
      longer.push_back(actions::Focus{});
      EXPECT_EQ(taken, longer) << n;
      taken = std::span<const Action>(want_b);
      EXPECT_EQ(taken, want_b) << m << " over " << n + 1;
      taken.clear();
      EXPECT_TRUE(taken.empty());
    }
  }
}

}  // namespace
}  // namespace tovu_ui::access
