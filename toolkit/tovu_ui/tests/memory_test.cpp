#include "tovu_ui/memory.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(Memory, MapsHashIdsAsThemselves) {
  Memory m;
  m.get_or_default<int>(Id{0x1234});
  EXPECT_EQ(m.entries().hash_function()(Id{0x1234}), 0x1234u);
}

}  // namespace
}  // namespace tovu_ui
