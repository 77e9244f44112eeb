/*
 * Checks that a folder opener starts an outside program with the folder as argument, and that it
 * holds back quick repeats. A script in a temporary directory plays the program and appends what
 * it receives to a log, which the tests poll because openers run detached. Time comes from a
 * variable handed in as the clock, so the four-second rule is tested without sleeping.
 */
#include "platform/open.h"

#include <chrono>
#include <thread>

#include "test_support/temp_dir.h"
#include "gtest/gtest.h"
#include "platform/components.h"
#include "stand_in.h"

namespace orvik::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits (bounded) until the stand-in opener has written `lines` lines.
std::string opened(const fs::path& log, std::size_t lines) {
  // Gives up after 500 rounds of 10 ms, about five seconds, and returns what is there, so the
  // caller's comparison fails with the real text.
  std::string text;
  for (int i = 0; i < 500; ++i) {
    text = testing::read_text(log);
    if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) break;
    std::this_thread::sleep_for(10ms);
  }
  return text;
}

TEST(FolderOpener, OpensARepeatedFolderOnceWithinFourSeconds) {
  test_support::TempDir dir;
  const fs::path log = dir / "opened";
  testing::write_script(dir / "opener", "printf '%s\\n' \"$1\" >> \"" + log.native() + "\"\n");
  auto now = std::chrono::steady_clock::time_point(1000s);
  FolderOpener opener(dir / "opener", [&] { return now; });

  EXPECT_EQ(opener.open("/games/a b"), true);
  now += 3900ms;
  EXPECT_EQ(opener.open("/games//a b/"), false);  // the same folder, written differently
  EXPECT_EQ(opener.open("/games/c"), true);       // another folder opens at once
  // Still 3.9 seconds after the first open, yet it starts: only the latest folder is remembered,
  // and that is now /games/c.
  EXPECT_EQ(opener.open("/games/a b"), true);     // no longer the last one opened
  now += 4s;
  EXPECT_EQ(opener.open("/games/a b"), true);  // four whole seconds later
  // The openers run side by side, so their lines may come in any order.
  std::string text = opened(log, 4);
  // Four lines for five calls: the one that returned false must not have started anything.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
  EXPECT_EQ(text.find("/games//"), std::string::npos);
  std::size_t c = 0;
  for (std::size_t at = 0; (at = text.find("/games/c\n", at)) != std::string::npos; ++at) ++c;
  EXPECT_EQ(c, 1u);
}

TEST(FolderOpener, AFailedStartIsAnErrorAndStillCounts) {
  auto now = std::chrono::steady_clock::time_point(1000s);
  FolderOpener opener("/nonexistent/opener", [&] { return now; });
  auto first = opener.open("/x");
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), std::errc::no_such_file_or_directory);
  // The clock has not moved, so the failed attempt was remembered as the last one and the repeat
  // is held back.
  EXPECT_EQ(opener.open("/x"), false);
}

TEST(OpenDetached, PassesALinkAsItsOnlyArgument) {
  test_support::TempDir dir;
  const fs::path log = dir / "opened";
  testing::write_script(dir / "opener", "echo \"$#:$1\" >> \"" + log.native() + "\"\n");
  ASSERT_TRUE(open_detached("steam://open/main", dir / "opener"));
  EXPECT_EQ(opened(log, 1), "1:steam://open/main\n");
}

TEST(SameComponents, ComparesStepByStep) {
  EXPECT_TRUE(same_components("/a/b", "/a//b/"));
  EXPECT_TRUE(same_components("/a/./b", "/a/b"));
  EXPECT_TRUE(same_components("a", "a/"));
  EXPECT_FALSE(same_components("/a/b", "a/b"));
  // Dot-dot is compared as a step of its own, not resolved.
  EXPECT_FALSE(same_components("/a/b", "/a/b/.."));
  // A leading dot counts as a step, unlike the one inside /a/./b.
  EXPECT_FALSE(same_components("./a", "a"));
  EXPECT_FALSE(same_components("/a/B", "/a/b"));
}

}  // namespace
}  // namespace orvik::platform
