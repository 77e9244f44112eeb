/*
 * Exercises Memory, which keeps one value per id, of whichever type was last asked for or
 * inserted, with the time of its last use. Small cases pin down type replacement, expiry and slot
 * choice; longer tests run fixed-seed random steps against a std::unordered_map of expected values
 * or types and last uses. Time moves through set_now, and an expired value stays readable until gc
 * runs, so the models forget entries at that same point. Values kept in order live apart from
 * entries and have their own calls.
 */
#include "tovu_ui/memory.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>

namespace tovu_ui {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

// The default of 3 tells a freshly constructed value apart from memory that was merely zeroed.
struct Scroll {
  float offset = 3;
};

TEST(Memory, TypesShareOrReplaceAnEntry) {
  Memory m;
  m.get_or_default<Scroll>(Id{1}).offset = 42;
  EXPECT_EQ(m.get_or_default<Scroll>(Id{1}).offset, 42);

  // Asking for a second type overwrites the single entry of this id, which is why the size stays
  // at 1 and the offset of 42 cannot come back below.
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
  // An entry goes only when now - used_at is strictly more than the lifetime of 5 s. A stamp later
  // than now gives a negative age, 11 - 12 = -1 s, and so is kept.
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
  // This read moves the stamp to 4 s, so at 9 s the age is exactly 5 s and the entry stays.
  m.get_or_default<double>(Id{1});
  m.set_now(seconds(9));
  m.gc(kMemoryLifetime);
  EXPECT_TRUE(m.contains(Id{1}));
}

TEST(Memory, IdsAreTheirOwnHash) {
  Memory m;
  m.get_or_default<int>(Id{0x1234});
  // The low bits of the id pick the slot directly. The mask works as a remainder because the
  // capacity is a power of two: with 64 slots, 0x1234 would land on 0x34.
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
      // Multiples of 64 share their low six bits, so the 900 possible ids fall on few slots. Odd
      // rounds add 61, which puts homes at 61 to 63 of each block of 64, where a run can spill
      // past the last slot and continue at slot 0.
      std::uint64_t id =
          (rng() % 300) * 64 + (rng() % 3) + (round % 2 ? 61 : 0);  // clustered homes
      switch (rng() % 8) {
        case 0:
        case 1:
        case 2: {
          // A miss creates an entry holding 0, so the model gains one too. A hit only renews the
          // stamp, and either way the last use becomes now.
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
          // The same strict rule as gc, in milliseconds: an age of 5000 stays and 5001 goes.
          std::erase_if(model, [&](const auto& kv) { return now - kv.second.second > 5000; });
          break;
      }
      // Comparing sizes on each step catches a lost or leftover entry near the step that caused
      // it, instead of at the end of the round.
      ASSERT_EQ(m.size(), model.size()) << "step " << step;
    }
    for (const auto& [id, v] : model) {
      ASSERT_TRUE(m.contains(Id{id}));
      EXPECT_EQ(*m.find<int>(Id{id}), v.first);
    }
  }
}

// The collection that skips its walk while nothing can have expired, against one that always
// walks, over random uses, removals, collections with random lifetimes and a clock that sometimes
// goes back. After each collection both hold the same ids, types and values, and the floor is
// below every last use (and, after a walk, the earliest of them).
TEST(Memory, SkippedCollectionsAgreeWithWalkingEveryEntry) {
  std::mt19937_64 rng(21);
  // A zero lifetime drops whatever was not used at the present time, unless its stamp lies in the
  // future.
  const Duration lifetimes[] = {Duration::zero(), std::chrono::milliseconds(700), seconds(2),
                                kMemoryLifetime};
  int walks = 0, skips = 0;
  for (int round = 0; round < 6; ++round) {
    Memory bounded, walked;
    // Each live id's last use, entries and kept-in-order values apart.
    std::unordered_map<std::uint64_t, Duration> used, used_in_order;
    Duration now{};
    // Runs the same action on both stores, bounded first, so index 0 in the arrays below belongs
    // to bounded and index 1 to walked. Random numbers are drawn outside the actions, or the two
    // would receive different input.
    auto both = [&](auto&& fn) {
      fn(bounded);
      fn(walked);
    };
    for (int step = 0; step < 6000; ++step) {
      const std::uint64_t id = (rng() % 100) * 64 + rng() % 3;
      const int type = static_cast<int>(rng() % 3);
      switch (rng() % 12) {
        case 0:
        case 1:
          both([&](Memory& m) {
            // The value is changed after the lookup so that a wrongly recreated entry shows up: a
            // kept Scroll goes 3, 4, 5, while a lost one starts again at 4.
            if (type == 0) m.get_or_default<int>(Id{id}) += 1;
            if (type == 1) m.get_or_default<Scroll>(Id{id}).offset += 1;
            if (type == 2) m.get_or_default<std::string>(Id{id}) += "x";
          });
          used[id] = now;
          break;
        case 2: {
          bool found[2];
          int k = 0;
          both([&](Memory& m) {
            found[k++] = type == 0   ? m.find<int>(Id{id}) != nullptr
                         : type == 1 ? m.find<Scroll>(Id{id}) != nullptr
                                     : m.find<std::string>(Id{id}) != nullptr;
          });
          ASSERT_EQ(found[0], found[1]) << "step " << step;
          // Only a hit counts as a use. A miss, whether the id is absent or holds another type,
          // must leave the stamp alone, or the floor check after a walk would fail.
          if (found[0]) used[id] = now;
          break;
        }
        case 3:
          both([&](Memory& m) { m.insert(Id{id}, static_cast<int>(step)); });
          used[id] = now;
          break;
        case 4:
          // The entry goes even when it holds an int or a string, so the model forgets the id
          // without looking at its type.
          both([&](Memory& m) { m.remove<Scroll>(Id{id}); });
          used.erase(id);
          break;
        case 5: {
          int* got[2];
          int k = 0;
          both([&](Memory& m) {
            got[k] = m.find_in_order<int>(Id{id});
            // Each pointer is used before its own store is touched again, and inserting into one
            // store cannot move the values of the other.
            if (!got[k]) got[k] = &m.insert_in_order<int>(Id{id}, step);
            ++*got[k++];
          });
          ASSERT_EQ(*got[0], *got[1]) << "step " << step;
          used_in_order[id] = now;
          break;
        }
        case 6:
          both([&](Memory& m) { m.remove_in_order<int>(Id{id}); });
          used_in_order.erase(id);
          break;
        case 7:
        case 8:
          now += std::chrono::milliseconds(rng() % 1500);
          both([&](Memory& m) { m.set_now(now); });
          break;
        case 9:
          // Backward steps average about 1.5 s and forward ones about 0.75 s but come twice as
          // often, so the clock wanders instead of climbing, and stamps later than now do occur.
          now -= std::chrono::milliseconds(rng() % 3000);
          both([&](Memory& m) { m.set_now(now); });
          break;
        default: {
          const Duration lifetime = lifetimes[rng() % 4];
          // Worked out before gc, which can raise the floor. No stamp lies below the floor, so
          // when now - floor is within the lifetime nothing can have expired: with a floor of 3 s,
          // now at 5 s and a lifetime of 2 s, no age exceeds 2 s.
          const bool walks_now = now - bounded.stamp_floor() > lifetime;
          (walks_now ? walks : skips) += 1;
          bounded.gc(lifetime);
          walked.gc_walking(lifetime);
          // Survivors are taken from the walking store. These maps only track last uses for the
          // floor check; whether the right entries expired is judged by comparing the stores.
          std::erase_if(used, [&](const auto& kv) { return !walked.contains(Id{kv.first}); });
          std::erase_if(used_in_order, [&](const auto& kv) {
            return !walked.contains_in_order<int>(Id{kv.first});
          });
          ASSERT_EQ(bounded.size(), walked.size()) << "step " << step;
          // Visits 0, 1, 2, 64, 65, 66 and so on, which are exactly the 300 ids the steps can
          // draw.
          for (std::uint64_t n = 0; n < 100 * 64; n += n % 64 == 2 ? 62 : 1) {
            const Id i{n};
            ASSERT_EQ(bounded.contains(i), walked.contains(i)) << "step " << step;
            ASSERT_EQ(bounded.contains_in_order<int>(i), walked.contains_in_order<int>(i))
                << "step " << step;
            if (!walked.contains(i)) continue;
            // peek is used because find would stamp the entry as used now, and the last uses
            // recorded in the model would no longer match.
            const int* a = bounded.peek<int>(i);
            const int* b = walked.peek<int>(i);
            ASSERT_EQ(a != nullptr, b != nullptr) << "step " << step;
            if (a) {
              ASSERT_EQ(*a, *b) << "step " << step;
            }
            const Scroll* sa = bounded.peek<Scroll>(i);
            const Scroll* sb = walked.peek<Scroll>(i);
            ASSERT_EQ(sa != nullptr, sb != nullptr) << "step " << step;
            if (sa) {
              ASSERT_EQ(sa->offset, sb->offset) << "step " << step;
            }
            const std::string* ta = bounded.peek<std::string>(i);
            const std::string* tb = walked.peek<std::string>(i);
            ASSERT_EQ(ta != nullptr, tb != nullptr) << "step " << step;
            if (ta) {
              ASSERT_EQ(*ta, *tb) << "step " << step;
            }
          }
          // Starting from now covers a store left empty, and keeps stamps in the future from
          // pushing the expected floor past the clock.
          Duration earliest = now;
          for (const auto& kv : used) earliest = std::min(earliest, kv.second);
          for (const auto& kv : used_in_order) earliest = std::min(earliest, kv.second);
          // After a skipped walk the floor may lag behind: removing or reusing the oldest entry
          // moves the true earliest use up without a walk to find the new one.
          ASSERT_LE(bounded.stamp_floor(), earliest) << "step " << step;
          if (walks_now) {
            ASSERT_EQ(bounded.stamp_floor(), earliest) << "step " << step;
          }
          break;
        }
      }
      // Must hold right after the clock goes back as well, since the next use is stamped with the
      // earlier time and would otherwise fall below the floor.
      ASSERT_LE(bounded.stamp_floor(), now) << "step " << step;
    }
  }
  // Guards the test itself: if nearly all collections walked, or nearly all skipped, the
  // comparison would prove little.
  EXPECT_GT(walks, 100);
  EXPECT_GT(skips, 100);
}

// Values kept in order against a plain map, asked for mostly in the order of a frame before,
// which shifts now and then, with removals, returns and collections between; each route alone.
void values_kept_in_order_agree_with_a_plain_map(InOrderRoute route) {
  std::mt19937_64 rng(31);
  Memory m;
  m.set_in_order_route(route);
  std::unordered_map<std::uint64_t, std::pair<int, std::int64_t>> model;  // value, last used ms
  std::vector<std::uint64_t> frame;
  // Ids are distinct, so erasing one by value below removes a single node and the frame is back at
  // 300 after the insert.
  for (std::uint64_t i = 0; i < 300; ++i) frame.push_back(i * 64 + i % 5);
  std::int64_t now = 0;
  std::size_t skip_from = 0, skip_to = 0;
  for (int pass = 0; pass < 400; ++pass) {
    // Now and then the frame changes: a node moves, or two swap.
    if (rng() % 3 == 0) std::swap(frame[rng() % frame.size()], frame[rng() % frame.size()]);
    if (rng() % 4 == 0) {
      std::uint64_t moved = frame[rng() % frame.size()];
      std::erase(frame, moved);
      frame.insert(frame.begin() + static_cast<std::ptrdiff_t>(rng() % frame.size()), moved);
    }
    // A stretch of nodes gone for twenty passes, long enough to expire.
    if (pass % 20 == 0) {
      skip_from = rng() % frame.size();
      // The stretch is a range of positions, up to 59 long, and may reach past the end of the
      // frame, where the loop bound cuts it off. A pass advances the clock by about 450 ms on
      // average, so twenty take roughly 9 s against a lifetime of 5 s.
      skip_to = skip_from + rng() % 60;
    }
    for (std::size_t at = 0; at < frame.size(); ++at) {
      if (at >= skip_from && at < skip_to) continue;  // nodes not built this pass
      const std::uint64_t id = frame[at];
      switch (rng() % 16) {
        case 0: {
          m.remove_in_order<int>(Id{id});
          model.erase(id);
          break;
        }
        case 1:
          m.insert_in_order<int>(Id{id}, pass);
          model[id] = {pass, now};
          break;
        default: {
          // A hit must return the value left by the previous use and renews its stamp. The
          // increment then makes the value depend on the whole run of uses, so a stale copy or
          // another node's value is noticed.
          int* got = m.find_in_order<int>(Id{id});
          auto it = model.find(id);
          ASSERT_EQ(got != nullptr, it != model.end()) << "pass " << pass << " id " << id;
          if (!got) {
            m.insert_in_order<int>(Id{id}, -pass);
            model[id] = {-pass, now};
            break;
          }
          ASSERT_EQ(*got, it->second.first) << "pass " << pass << " id " << id;
          *got += 1;
          it->second = {*got, now};
          break;
        }
      }
    }
    now += static_cast<std::int64_t>(rng() % 900);
    m.set_now(std::chrono::milliseconds(now));
    m.gc(kMemoryLifetime);
    std::erase_if(model, [&](const auto& kv) { return now - kv.second.second > 5000; });
    // Covers the skipped nodes too, which is where expiry mostly shows.
    for (std::uint64_t id : frame) {
      ASSERT_EQ(m.contains_in_order<int>(Id{id}), model.contains(id)) << "pass " << pass;
    }
    ASSERT_FALSE(m.contains(Id{frame[0]})) << "values kept in order are not entries";
  }
}

TEST(Memory, ValuesKeptInOrderAgreeWithAPlainMap) {
  for (InOrderRoute route : {InOrderRoute::Cursor, InOrderRoute::Index}) {
    // Names the route in failure messages, as both run the same assertions.
    SCOPED_TRACE(route == InOrderRoute::Cursor ? "cursor route" : "index route");
    values_kept_in_order_agree_with_a_plain_map(route);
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
  // Id 1 already holds a Scroll by now, so both removals ask for the wrong type and both entries
  // still go.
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
        // Either call replaces an entry of the other type, so one step can take away the last int
        // while adding a Scroll.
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
    // Expected answers come from a full scan of the model, so holds_any is checked after
    // replacements, removals and collections alike, including when the last entry of a type goes.
    for (const auto& [key, v] : model) (v.first ? ints : scrolls) = true;
    ASSERT_EQ(m.holds_any<int>(), ints) << "step " << step;
    ASSERT_EQ(m.holds_any<Scroll>(), scrolls) << "step " << step;
  }
}

}  // namespace
}  // namespace tovu_ui
