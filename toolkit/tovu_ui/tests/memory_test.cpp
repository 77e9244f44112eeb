#include "tovu_ui/memory.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>

namespace tovu_ui {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

struct Scroll {
  float offset = 3;
};

TEST(Memory, TypesShareOrReplaceAnEntry) {
  Memory m;
  m.get_or_default<Scroll>(Id{1}).offset = 42;
  EXPECT_EQ(m.get_or_default<Scroll>(Id{1}).offset, 42);

  EXPECT_EQ(m.get_or_default<int>(Id{1}), 0) << "another type: a fresh default";
  EXPECT_EQ(m.get_or_default<Scroll>(Id{1}).offset, 3) << "and the first value is gone";
  EXPECT_EQ(m.size(), 1u);

  m.insert(Id{1}, std::string("typed"));
  EXPECT_EQ(m.get_or_default<std::string>(Id{1}), "typed");

  EXPECT_EQ(m.remove<int>(Id{1}), std::nullopt);
  EXPECT_FALSE(m.contains(Id{1})) << "a wrong-type remove still drops the entry";
  EXPECT_EQ(m.remove<int>(Id{1}), std::nullopt);

  m.insert(Id{2}, 7);
  EXPECT_EQ(m.remove<int>(Id{2}), 7);
  EXPECT_EQ(m.size(), 0u);
}

TEST(Memory, CollectsEntriesUnusedForMoreThanTheLifetime) {
  struct Case {
    const char* what;
    nanoseconds used_at, now;
    bool kept;
  };
  const Case cases[] = {
      {"exactly 5 s", seconds(10), seconds(15), true},
      {"5 s and 1 ns", seconds(10), seconds(15) + nanoseconds(1), false},
      {"stamped after now", seconds(12), seconds(11), true},
  };
  for (const Case& c : cases) {
    Memory m;
    m.set_now(c.used_at);
    m.get_or_default<int>(Id{1});
    m.set_now(c.now);
    m.gc(kMemoryLifetime);
    EXPECT_EQ(m.contains(Id{1}), c.kept) << c.what;
  }

  // Reading refreshes the stamp, whatever the type.
  Memory m;
  m.insert(Id{1}, 1.5);
  m.set_now(seconds(4));
  m.get_or_default<double>(Id{1});
  m.set_now(seconds(9));
  m.gc(kMemoryLifetime);
  EXPECT_TRUE(m.contains(Id{1}));
}

TEST(Memory, IdsAreTheirOwnHash) {
  Memory m;
  m.get_or_default<int>(Id{0x1234});
  EXPECT_EQ(m.slot_of(Id{0x1234}), 0x1234u & (m.capacity() - 1));
}

// The table against a plain map over random reads, writes, removals and collections, with ids
// crowded onto few home slots so probe runs collide, wrap and close up.
TEST(Memory, AgreesWithAPlainMap) {
  std::mt19937_64 rng(5);
  for (int round = 0; round < 4; ++round) {
    Memory m;
    std::unordered_map<std::uint64_t, std::pair<int, std::int64_t>> model;  // value, last used ms
    std::int64_t now = 0;
    for (int step = 0; step < 20000; ++step) {
      std::uint64_t id =
          (rng() % 300) * 64 + (rng() % 3) + (round % 2 ? 61 : 0);  // clustered homes
      switch (rng() % 8) {
        case 0:
        case 1:
        case 2: {
          int v = m.get_or_default<int>(Id{id});
          auto it = model.find(id);
          EXPECT_EQ(v, it == model.end() ? 0 : it->second.first);
          model[id] = {v, now};
          break;
        }
        case 3:
        case 4:
          m.insert(Id{id}, static_cast<int>(step));
          model[id] = {step, now};
          break;
        case 5: {
          auto got = m.remove<int>(Id{id});
          auto it = model.find(id);
          EXPECT_EQ(got, it == model.end() ? std::nullopt : std::optional<int>(it->second.first));
          model.erase(id);
          break;
        }
        case 6:
          now += static_cast<std::int64_t>(rng() % 400);
          m.set_now(std::chrono::milliseconds(now));
          break;
        default:
          m.gc(kMemoryLifetime);
          std::erase_if(model, [&](const auto& kv) { return now - kv.second.second > 5000; });
          break;
      }
      ASSERT_EQ(m.size(), model.size()) << "step " << step;
    }
    for (const auto& [id, v] : model) {
      ASSERT_TRUE(m.contains(Id{id}));
      EXPECT_EQ(*m.find<int>(Id{id}), v.first);
    }
  }
}

TEST(Memory, KnowsWhetherAnyEntryHoldsAType) {
  Memory m;
  EXPECT_FALSE(m.holds_any<int>());
  m.insert(Id{1}, 5);
  m.get_or_default<Scroll>(Id{2});
  EXPECT_TRUE(m.holds_any<int>() && m.holds_any<Scroll>());
  m.get_or_default<Scroll>(Id{1});  // replaces the int
  EXPECT_FALSE(m.holds_any<int>());
  m.remove<int>(Id{2});  // drops the Scroll though asked for an int
  m.remove<int>(Id{1});
  EXPECT_FALSE(m.holds_any<Scroll>());

  // Against a model of which type each id holds, through replacing, removing and collecting.
  std::mt19937_64 rng(11);
  std::unordered_map<std::uint64_t, std::pair<bool, std::int64_t>> model;  // is int, last used ms
  std::int64_t now = 0;
  for (int step = 0; step < 20000; ++step) {
    const std::uint64_t id = (rng() % 200) * 64 + rng() % 3;
    const bool as_int = rng() % 2;
    switch (rng() % 6) {
      case 0:
        if (as_int)
          m.get_or_default<int>(Id{id});
        else
          m.get_or_default<Scroll>(Id{id});
        model[id] = {as_int, now};
        break;
      case 1:
        if (as_int)
          m.insert(Id{id}, 1);
        else
          m.insert(Id{id}, Scroll{});
        model[id] = {as_int, now};
        break;
      case 2:
      case 3:
        m.remove<int>(Id{id});
        model.erase(id);
        break;
      case 4:
        now += static_cast<std::int64_t>(rng() % 1500);
        m.set_now(std::chrono::milliseconds(now));
        break;
      default:
        m.gc(kMemoryLifetime);
        std::erase_if(model, [&](const auto& kv) { return now - kv.second.second > 5000; });
        break;
    }
    bool ints = false, scrolls = false;
    for (const auto& [key, v] : model) (v.first ? ints : scrolls) = true;
    ASSERT_EQ(m.holds_any<int>(), ints) << "step " << step;
    ASSERT_EQ(m.holds_any<Scroll>(), scrolls) << "step " << step;
  }
}

}  // namespace
}  // namespace tovu_ui
