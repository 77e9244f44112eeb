#include "tovu_ui/id_scope.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <unordered_map>

#include "tovu_ui/frame/id_registry.h"

namespace tovu_ui {
namespace {

CallSite site_of_caller(std::source_location loc = std::source_location::current()) {
  return CallSite::from(loc);
}

TEST(IdScope, WorkedValuesAndImplicitRepeats) {
  Id site = IdScope::child(kRootId, {"abc", 1, 1});
  EXPECT_EQ(site.value, 0xaf79fe1524456e7aULL);
  EXPECT_EQ(site, Id::with(kRootId, std::string_view("abc"), 1u, 1u));

  ImplicitIdCounters pass;
  EXPECT_EQ(pass.count(0, site).value, 0xaf79fe1524456e7aULL);
  EXPECT_EQ(pass.count(0, site).value, 0xd992d3c5cf4694f6ULL);
  EXPECT_EQ(pass.count(0, site).value, 0xf80c681e9d1afb7aULL);
  EXPECT_EQ(pass.count(7, site), site) << "another parent starts at the plain id";

  ImplicitIdCounters next_pass;
  EXPECT_EQ(next_pass.count(0, site), site);
}

// Passes that repeat the previous pass's questions, then differ from some point on (a
// question changed, dropped or added, or the pass cut short or longer): every answer is the one
// a plain count per (parent, id) gives.
TEST(ImplicitIdCounters, ReplayedPassesAnswerAsCounting) {
  std::mt19937 rng(12);
  ImplicitIdCounters counters;
  std::vector<std::pair<NodeIndex, Id>> pass;
  for (int round = 0; round < 400; ++round) {
    if (pass.empty() || rng() % 5 == 0) {
      pass.clear();
      const int length = static_cast<int>(rng() % 200);
      for (int k = 0; k < length; ++k) pass.push_back({rng() % 6, Id{rng() % 9}});
    } else if (rng() % 3 != 0) {
      const std::size_t at = rng() % pass.size();
      switch (rng() % 4) {
        case 0:
          pass[at] = {rng() % 6, Id{rng() % 9}};
          break;
        case 1:
          pass.erase(pass.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        case 2:
          pass.insert(pass.begin() + static_cast<std::ptrdiff_t>(at), {1, Id{3}});
          break;
        default:
          pass.resize(at);
          break;
      }
    }  // else the same pass again
    counters.clear();
    std::map<std::pair<NodeIndex, std::uint64_t>, std::uint32_t> seen;
    for (const auto& [parent, id] : pass) {
      const std::uint32_t n = seen[{parent, id.value}]++;
      ASSERT_EQ(counters.count(parent, id), n == 0 ? id : repeated_id(id, n)) << round;
    }
  }
}

// Frames that ask much as the frame before did, with questions changed, dropped, added and
// shuffled, through rings and tables small enough to wrap and collide: every answer is the
// function's own.
TEST(ReplayCache, AnswersAsTheFunctionDoes) {
  std::mt19937_64 rng(5);
  auto work = [](std::uint64_t key) { return repeated_id(Id{key}, 3); };
  ReplayCache<std::uint64_t, Id, 64, 16> small;
  ReplayCache<std::uint64_t, Id, 4096, 1024> large;
  std::vector<std::uint64_t> frame;
  for (int round = 0; round < 500; ++round) {
    if (frame.empty() || rng() % 7 == 0) {
      frame.resize(rng() % 150);
      for (std::uint64_t& key : frame) key = rng() % 300;
    } else {
      for (int edits = static_cast<int>(rng() % 4); edits > 0 && !frame.empty(); --edits) {
        const std::size_t at = rng() % frame.size();
        switch (rng() % 4) {
          case 0:
            frame[at] = rng() % 300;
            break;
          case 1:
            frame.erase(frame.begin() + static_cast<std::ptrdiff_t>(at));
            break;
          case 2:
            frame.insert(frame.begin() + static_cast<std::ptrdiff_t>(at), rng() % 300);
            break;
          default:
            std::swap(frame[at], frame[rng() % frame.size()]);
            break;
        }
      }
    }
    for (std::uint64_t key : frame) {
      const std::uint64_t hash = key * 0x9e3779b97f4a7c15ULL;
      ASSERT_EQ(small.get(key, hash, work), work(key)) << round;
      ASSERT_EQ(large.get(key, hash, work), work(key)) << round;
    }
  }
}

// Random ids, some sharing slots, across growth and many clears: the table answers as a map does.
TEST(FlatTable, AgreesWithAMapAcrossGrowthAndClears) {
  IdTable<std::uint32_t> table;
  std::mt19937_64 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::unordered_map<std::uint64_t, std::uint32_t> reference;
    table.clear();
    const int count = round % 2 ? 1000 : 30;
    for (int k = 0; k < count; ++k) {
      // Small values collide in the low bits; every fourth key repeats an earlier one.
      const std::uint64_t key = k % 4 == 3 ? rng() % 64 : (round % 3 ? rng() : rng() % 4096) << 20;
      const auto value = static_cast<std::uint32_t>(k);
      const bool fresh = reference.try_emplace(key, value).second;
      auto [slot, inserted] = table.try_emplace(Id{key}, value);
      ASSERT_EQ(inserted, fresh);
      ASSERT_EQ(*slot, reference.at(key));
    }
    ASSERT_EQ(table.size(), reference.size());
    for (const auto& [key, value] : reference) ASSERT_EQ(*table.find(Id{key}), value);
    EXPECT_FALSE(table.contains(Id{0xdead'beef'0000'0001ULL}));
  }
  table.clear();
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.find(Id{0}), nullptr) << "a cleared slot is free again";
}

TEST(IdScope, EveryPartOfTheCallSiteCounts) {
  const CallSite base{"ui/window.cpp", 10, 5};
  const CallSite changed[] = {
      {"ui/window.cc", 10, 5}, {"ui/window.cpp", 11, 5}, {"ui/window.cpp", 10, 6}};
  Id id = IdScope::child(kRootId, base);
  for (const CallSite& c : changed)
    EXPECT_NE(IdScope::child(kRootId, c), id) << c.line << ":" << c.column;
  EXPECT_NE(IdScope::child(Id{1}, base), id);
  EXPECT_EQ(IdScope::child(kRootId, base), id);

  // A default argument records the caller's line, not the callee's.
  CallSite here = site_of_caller();
  EXPECT_EQ(here.line, static_cast<std::uint32_t>(__LINE__ - 1));
  EXPECT_NE(std::string_view(here.file).find("id_scope_test.cpp"), std::string_view::npos);
}

TEST(IdRegistry, RepeatsAreListedOnceAndOnlyTopMost) {
  frame::IdRegistry reg;
  EXPECT_TRUE(reg.register_id(Id{5}, 1, true));
  EXPECT_FALSE(reg.register_id(Id{5}, 2, false));
  EXPECT_TRUE(reg.repeated().empty());
  EXPECT_FALSE(reg.register_id(Id{5}, 3, true));
  EXPECT_FALSE(reg.register_id(Id{5}, 4, true));
  EXPECT_EQ(reg.repeated(), std::vector<Id>{Id{5}});
  EXPECT_EQ(*reg.nodes().find(Id{5}), 1u) << "the first node keeps the id";

  // A repeated container's child repeats too, but the builder passes record_repeat only when
  // the parent is not itself a repeat.
  bool parent_repeated = !reg.register_id(Id{5}, 6, true);
  EXPECT_TRUE(reg.register_id(Id{9}, 7, !parent_repeated));
  EXPECT_FALSE(reg.register_id(Id{9}, 8, !parent_repeated));
  EXPECT_EQ(reg.repeated(), std::vector<Id>{Id{5}});
}

}  // namespace
}  // namespace tovu_ui
