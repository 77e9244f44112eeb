#include "tovu_ui/frame/node_access.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tovu_ui/frame/frame_tree.h"

namespace tovu_ui::frame {
namespace {

using access::AccessNode;

// Every field compared; binding them all fails to compile once a field is added.
void expect_same(const AccessNode& got, const AccessNode& want, const std::string& where) {
  const auto& [numbers, actions, name, description, value, role, role_detail, disabled, selected,
               focused, modal, other_states, expanded, other_optional_states,
               active_descendant] = want;
  EXPECT_EQ(got.numbers, numbers) << where;
  EXPECT_TRUE(got.actions == actions) << where;
  EXPECT_EQ(got.name, name) << where;
  EXPECT_EQ(got.description, description) << where;
  ASSERT_EQ(got.value.index(), value.index()) << where;
  if (const auto* n = std::get_if<access::values::Number>(&value)) {
    const auto& g = std::get<access::values::Number>(got.value);
    EXPECT_TRUE(g.value == n->value && g.min == n->min && g.max == n->max && g.step == n->step)
        << where;
  }
  if (const auto* t = std::get_if<access::values::Text>(&value)) {
    EXPECT_EQ(std::get<access::values::Text>(got.value).text, t->text) << where;
  }
  EXPECT_EQ(got.role, role) << where;
  EXPECT_EQ(got.role_detail, role_detail) << where;
  EXPECT_EQ(got.disabled, disabled) << where;
  EXPECT_EQ(got.selected, selected) << where;
  EXPECT_EQ(got.focused, focused) << where;
  EXPECT_EQ(got.modal, modal) << where;
  EXPECT_EQ(got.other_states, other_states) << where;
  EXPECT_EQ(got.expanded, expanded) << where;
  EXPECT_EQ(got.other_optional_states, other_optional_states) << where;
  EXPECT_EQ(got.active_descendant, active_descendant) << where;
}

std::string some_text(std::mt19937& rng) {
  // Past the inline capacity of a string now and then, so kept room matters.
  return std::string(rng() % 40, static_cast<char>('a' + rng() % 26));
}

// A record with each field set rarely, so about half are plain and the rest mostly differ from
// a plain one in a single field.
AccessNode random_record(std::mt19937& rng) {
  auto rarely = [&] { return rng() % 24 == 0; };
  AccessNode a;
  for (auto& n : a.numbers) {
    if (rarely()) n = static_cast<float>(rng() % 100);
  }
  if (rarely()) {
    for (unsigned k = 1 + rng() % 3; k > 0; --k) a.actions.push_back(access::actions::Toggle{});
  }
  if (rarely()) a.name = some_text(rng);
  if (rarely()) a.description = some_text(rng);
  if (rarely()) a.value = access::values::Number{1, 0, 2, 0.5f};
  if (rarely()) a.value = access::values::Text{some_text(rng)};
  if (rarely()) a.role = access::AccessRole::Cell;
  if (rarely()) a.role_detail = static_cast<std::uint8_t>(1 + rng() % 7);
  if (rarely()) a.modal = true;
  if (rarely()) a.other_states[rng() % 4] = true;
  if (rarely()) a.expanded = rng() % 2 == 0;
  if (rarely()) a.other_optional_states[rng() % 3] = rng() % 2 == 0;
  a.disabled = rng() % 2;
  a.selected = rng() % 2;
  a.focused = rng() % 2;
  return a;
}

Node root_node() {
  Node root;
  root.id = kRootId;
  return root;
}

// Records shared when plain and kept in slots otherwise read back as given, names and
// descriptions written after appending included, pass after pass in one tree: a slot taken again
// keeps nothing of the record it held before.
TEST(AccessStore, RandomRecordsReadBackAsGivenOverPasses) {
  std::mt19937 rng(12);
  FrameTree tree = FrameTree::with_root(root_node());
  for (int pass = 0; pass < 8; ++pass) {
    if (pass > 0) tree.restart(root_node());
    std::vector<AccessNode> want;
    for (std::uint64_t i = 1; i <= 150; ++i) {
      AccessNode given = random_record(rng);
      want.push_back(given);
      Node n;
      n.id = Id{i};
      n.parent = 0;
      n.access = tree.accesses.keep(given);
      Append how;
      const std::string name = some_text(rng);
      if (rng() % 6 == 0) {
        how.name = name;
        if (!want.back().name) want.back().name = name;
      }
      tree.append(std::move(n), how);
    }
    for (NodeIndex i = 1; i < tree.nodes.size(); ++i) {
      AccessNode& w = want[i - 1];
      if (rng() % 6 == 0) {
        const std::string text = some_text(rng);
        tree.describe(i, text);
        w.description = text;
      }
      if (rng() % 8 == 0) {
        const bool open = rng() % 2 == 0;
        access::mark_expandable(tree.edit_access(i), open);
        access::mark_expandable(w, open);
      }
    }
    expect_same(*tree.nodes[0].access, AccessNode{}, "root");
    for (NodeIndex i = 1; i < tree.nodes.size(); ++i) {
      expect_same(*tree.nodes[i].access, want[i - 1],
                  "pass " + std::to_string(pass) + " node " + std::to_string(i));
    }
  }
}

// The word-at-a-time answer agrees with the field-by-field one, on records that mostly differ
// from a plain one in a single field, and whose unset fields held values before (an emptied
// optional keeps its old bytes, an emptied action list its storage).
TEST(AccessStore, PlainTestedFastAgreesWithFieldByField) {
  std::mt19937 rng(31);
  std::size_t plain = 0;
  for (int i = 0; i < 40000; ++i) {
    const AccessNode fresh = random_record(rng);
    // Every field set, then each emptied or given the fresh record's value.
    AccessNode used = random_record(rng);
    used.name = some_text(rng);
    used.description = some_text(rng);
    used.expanded = true;
    for (auto& n : used.numbers) n = 1.5f;
    for (auto& o : used.other_optional_states) o = true;
    for (unsigned k = 0; k < 3; ++k) used.actions.push_back(access::actions::Focus{});
    used.value = access::values::Text{"old"};
    for (std::size_t k = 0; k < used.numbers.size(); ++k) {
      if (fresh.numbers[k])
        used.numbers[k] = fresh.numbers[k];
      else
        used.numbers[k].reset();
    }
    for (std::size_t k = 0; k < used.other_optional_states.size(); ++k) {
      if (fresh.other_optional_states[k])
        used.other_optional_states[k] = fresh.other_optional_states[k];
      else
        used.other_optional_states[k].reset();
    }
    if (fresh.expanded)
      used.expanded = fresh.expanded;
    else
      used.expanded.reset();
    if (fresh.name)
      used.name = fresh.name;
    else
      used.name.reset();
    if (fresh.description)
      used.description = fresh.description;
    else
      used.description.reset();
    if (fresh.actions.empty())
      used.actions.clear();
    else
      used.actions = fresh.actions;
    used.value = fresh.value;
    used.role = fresh.role;
    used.role_detail = fresh.role_detail;
    used.disabled = fresh.disabled;
    used.selected = fresh.selected;
    used.focused = fresh.focused;
    used.modal = fresh.modal;
    used.other_states = fresh.other_states;
    ASSERT_EQ(is_plain_fast(fresh), is_plain(fresh)) << "record " << i;
    ASSERT_EQ(is_plain_fast(used), is_plain(used)) << "reused record " << i;
    ASSERT_EQ(is_plain(used), is_plain(fresh)) << "record " << i;
    plain += is_plain(fresh) ? 1 : 0;
  }
  EXPECT_GT(plain, 10000u);
}

// A root holding a record kept in the pass before gets a copy in the restarted store, even when
// the slot it held is the first one taken again.
TEST(AccessStore, ARootKeepsItsRecordAcrossARestart) {
  FrameTree tree = FrameTree::with_root(root_node());
  Node root = root_node();
  AccessNode named;
  named.name = "A root name longer than any inline string";
  named.modal = true;
  root.access = tree.accesses.keep(named);
  tree.restart(std::move(root));
  ASSERT_TRUE(tree.nodes[0].access.kept());
  EXPECT_EQ(tree.nodes[0].access->name, "A root name longer than any inline string");
  EXPECT_TRUE(tree.nodes[0].access->modal);
}

}  // namespace
}  // namespace tovu_ui::frame
