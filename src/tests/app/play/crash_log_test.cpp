/*
 * Checks how new_crash_log picks a crash log from a game folder. Each test builds a temporary game
 * folder, gives files exact modification times through log_at, and compares the result with the
 * expected path or nullopt. The steps within a test build on each other: files stay in place, so
 * each expectation depends on those written before it.
 */
#include "app/play/crash_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../../support/files.h"
#include "test_support/temp_dir.h"

namespace orvik::app::play {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

constexpr std::int64_t kStartSeconds = 1'700'000'000;
constexpr long kStartNanos = 123'456'789;

// The sum is in nanoseconds and converts implicitly, so this compiles only where system_clock
// ticks at least that finely.
const Clock::time_point kStart{std::chrono::seconds(kStartSeconds) +
                               std::chrono::nanoseconds(kStartNanos)};

// A file whose modification time lies `nanos` nanoseconds after the start.
void log_at(const fs::path& path, long nanos) {
  orvik::testing::write_text(path, "crash");
  // Carries whole seconds over: 900'000'000 gives 1'023'456'789, so one second more and 23'456'789
  // ns. `nanos` must not go below -123'456'789, or the nanosecond field turns negative.
  long total = kStartNanos + nanos;
  timespec times[2] = {{kStartSeconds + total / 1'000'000'000, total % 1'000'000'000},
                       {kStartSeconds + total / 1'000'000'000, total % 1'000'000'000}};
  // Must follow the write, which sets the time to now.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(NewCrashLog, TheNewestSinceTheStartToTheNanosecond) {
  test_support::TempDir game;
  EXPECT_EQ(new_crash_log(game.path(), kStart), std::nullopt);

  // Same microsecond as the start, so a coarser comparison would wrongly count it.
  log_at(game / "crashlogs/old.txt", -1);
  EXPECT_EQ(new_crash_log(game.path(), kStart), std::nullopt);
  log_at(game / "crashlogs/at-start.txt", 0);
  EXPECT_EQ(new_crash_log(game.path(), kStart), game / "crashlogs/at-start.txt");

  // The newest wins in whichever folder it lies.
  log_at(game / "geode/crashlogs/geode.txt", 5);
  log_at(game / ".echo/crashlogs/echo.txt", 3);
  EXPECT_EQ(new_crash_log(game.path(), kStart), game / "geode/crashlogs/geode.txt");
  log_at(game / ".echo/crashlogs/echo.txt", 7);
  EXPECT_EQ(new_crash_log(game.path(), kStart), game / ".echo/crashlogs/echo.txt");

  // Equal times: the path that sorts last.
  log_at(game / "crashlogs/z.txt", 7);
  // Ties with echo.txt at 7; "crashlogs" sorts after ".echo" because '.' comes before 'c'.
  EXPECT_EQ(new_crash_log(game.path(), kStart), game / "crashlogs/z.txt");
}

TEST(NewCrashLog, LinksAndFoldersNeverCount) {
  test_support::TempDir game;
  log_at(game / "elsewhere/fresh.txt", 10);
  fs::create_directories(game / "crashlogs/folder");
  fs::create_symlink(game / "elsewhere/fresh.txt", game / "crashlogs/link.txt");
  // The link itself gets a fresh time too.
  timespec times[2] = {{kStartSeconds + 1, 0}, {kStartSeconds + 1, 0}};
  ASSERT_EQ(
      ::utimensat(AT_FDCWD, (game / "crashlogs/link.txt").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, (game / "crashlogs/folder").c_str(), times, 0), 0);
  // Both entries are about 0.88 seconds newer than the start, so their kind rules them out, not
  // their age.
  EXPECT_EQ(new_crash_log(game.path(), kStart), std::nullopt);
  // A "crashlogs" that is a file is skipped like a missing folder.
  orvik::testing::write_text(game / "geode/crashlogs", "not a folder");
  log_at(game / ".echo/crashlogs/real.txt", 1);
  EXPECT_EQ(new_crash_log(game.path(), kStart), game / ".echo/crashlogs/real.txt");
}

}  // namespace
}  // namespace orvik::app::play
