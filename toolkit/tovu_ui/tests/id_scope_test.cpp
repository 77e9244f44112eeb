#include "tovu_ui/id_scope.h"

#include <gtest/gtest.h>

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
