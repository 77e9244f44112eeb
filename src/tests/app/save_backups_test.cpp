/*
 * Checks how a backup's age is worded: first a table of ages counted back from one fixed moment,
 * then the two ends of the clock, then the form of the call that is given no current time.
 */
#include "app/save_backups.h"

#include <gtest/gtest.h>

namespace orvik::app {
namespace {

using instances::save_backup::BackupTime;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(Ago, WholeUnitsRoundedDown) {
  const BackupTime now{milliseconds(1'700'000'000'000)};
  struct Case {
    std::chrono::milliseconds age;
    const char* text;
  };
  const Case cases[] = {
      {seconds(0), "Just now"},
      {milliseconds(59'999), "Just now"},
      {seconds(60), "1 minute ago"},
      {seconds(119), "1 minute ago"},
      {seconds(120), "2 minutes ago"},
      {seconds(3'599), "59 minutes ago"},
      {seconds(3'600), "1 hour ago"},
      {seconds(7'200), "2 hours ago"},
      {seconds(86'399), "23 hours ago"},
      {seconds(86'400), "1 day ago"},
      {seconds(86'400 * 30), "30 days ago"},
      {seconds(86'400 * 1000), "1000 days ago"},
      // A backup stamped ahead of the clock.
      {-seconds(3'600), "Just now"},
  };
  for (const Case& c : cases) {
    // A negative age gives a time after now: -3'600 s lands one hour ahead.
    const BackupTime time{now.time_since_epoch() - milliseconds(c.age)};
    EXPECT_EQ(ago(time, now), c.text) << c.age.count();
  }
  // Far in the future or at the very start of the clock: nothing overflows.
  EXPECT_EQ(ago(BackupTime::max(), now), "Just now");
  // 1'700'000'000'000 ms is 19'675 whole days of 86'400'000 ms plus about 22 hours, which are
  // dropped.
  EXPECT_EQ(ago(BackupTime{}, now), "19675 days ago");
}

TEST(Ago, AgainstTheWallClock) {
  auto now = std::chrono::time_point_cast<BackupTime::duration>(std::chrono::system_clock::now());
  EXPECT_EQ(ago(now), "Just now");
  // Two days and two hours: the moments that pass during the test are far from reaching a third
  // day.
  EXPECT_EQ(ago(now - std::chrono::hours(50)), "2 days ago");
}

}  // namespace
}  // namespace orvik::app
