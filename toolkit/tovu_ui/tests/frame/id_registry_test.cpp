#include "tovu_ui/frame/id_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

namespace tovu_ui::frame {
namespace {

std::optional<NodeIndex> found(const IdRegistry& reg, Id id) {
  const NodeIndex* i = reg.find(id);
  return i ? std::optional<NodeIndex>(*i) : std::nullopt;
}

std::optional<NodeIndex> in_table(const IdTable<NodeIndex>& table, Id id) {
  const NodeIndex* i = table.find(id);
  return i ? std::optional<NodeIndex>(*i) : std::nullopt;
}

// A registry kept from pass to pass, handing its table to a retained frame and taking an older
// one back as the context does, answers every question as a new registry given the same pass.
// Passes are earlier ones changed a little (or not at all), over few ids so that repeats are
// common; now and then a node is registered out of order.
TEST(IdRegistry, AKeptRegistryAnswersAsANewOne) {
  std::mt19937 rng(20261215);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  constexpr std::size_t kPool = 12;
  auto any_id = [&] { return Id{1 + pick(kPool)}; };

  IdRegistry kept;
  // The tables two retained frames hold, in turn.
  IdTable<NodeIndex> tables[2];
  std::vector<NodeId> lists[2];
  std::vector<Id> pass;
  for (int round = 0; round < 3000; ++round) {
    switch (pick(8)) {
      case 0:
      case 1:
      case 2:
        break;  // the same ids again
      case 3:
        if (!pass.empty()) pass[pick(pass.size())] = any_id();
        break;
      case 4:
        pass.resize(pick(pass.size() + 1));
        break;
      case 5:
        for (std::size_t k = pick(4); k > 0; --k) pass.push_back(any_id());
        break;
      case 6:
        pass.insert(pass.begin() + static_cast<std::ptrdiff_t>(pick(pass.size() + 1)), any_id());
        break;
      default:
        pass.assign(pick(30), Id{});
        for (Id& id : pass) id = any_id();
        break;
    }
    const bool out_of_order = pick(20) == 0;
    IdRegistry fresh;
    kept.clear();
    // The repeats listed by searching the list, in the order first repeated.
    std::vector<Id> repeats;
    NodeIndex node = 0;
    for (std::size_t k = 0; k < pass.size(); ++k) {
      if (out_of_order && k == pass.size() / 2) node += 3;
      const bool record = pick(3) != 0;
      const bool is_new = fresh.register_id(pass[k], node, record);
      ASSERT_EQ(kept.register_id(pass[k], node, record), is_new)
          << "round " << round << " node " << node;
      if (!is_new && record &&
          std::find(repeats.begin(), repeats.end(), pass[k]) == repeats.end()) {
        repeats.push_back(pass[k]);
      }
      ++node;
      const Id asked = any_id();
      ASSERT_EQ(found(kept, asked), found(fresh, asked)) << "round " << round << " node " << node;
      ASSERT_EQ(kept.covers(node), fresh.covers(node)) << "round " << round;
    }
    ASSERT_EQ(kept.repeated(), repeats) << "round " << round;
    ASSERT_EQ(fresh.repeated(), repeats) << "round " << round;
    ASSERT_EQ(kept.covers(node), fresh.covers(node)) << "round " << round;
    if (kept.covers(node)) {
      ASSERT_EQ(kept.in_order().size(), fresh.in_order().size()) << "round " << round;
      for (std::size_t k = 0; k < fresh.in_order().size(); ++k) {
        ASSERT_EQ(kept.in_order()[k].id, fresh.in_order()[k].id) << "round " << round;
        ASSERT_EQ(kept.in_order()[k].first, fresh.in_order()[k].first) << "round " << round;
      }
    }
    if (pick(2) == 0) {
      for (std::size_t v = 1; v <= kPool; ++v) {
        ASSERT_EQ(in_table(kept.nodes(), Id{v}), in_table(fresh.nodes(), Id{v}))
            << "round " << round;
      }
    }
    // A pass registered in order goes to a retained frame, which hands back an older table.
    if (kept.covers(node) && pick(4) != 0) {
      const std::size_t slot = static_cast<std::size_t>(round) % 2;
      kept.hand_over(tables[slot], lists[slot]);
      for (std::size_t v = 1; v <= kPool; ++v) {
        ASSERT_EQ(in_table(tables[slot], Id{v}), in_table(fresh.nodes(), Id{v}))
            << "round " << round;
      }
      ASSERT_EQ(lists[slot].size(), pass.size()) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace tovu_ui::frame
