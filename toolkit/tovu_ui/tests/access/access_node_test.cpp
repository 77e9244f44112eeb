#include "tovu_ui/access/access_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

}  // namespace
}  // namespace tovu_ui::access
