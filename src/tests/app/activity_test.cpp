#include "app/activity.h"

#include <string>

#include "gtest/gtest.h"

namespace orvik::app {
namespace {

TEST(Activity, KeepsTheNewest2000LinesAndCountsEveryOne) {
  Activity a;
  for (int i = 1; i <= 2001; ++i) a.push_log("line " + std::to_string(i));
  EXPECT_EQ(a.log.size(), 2000u);
  EXPECT_EQ(a.log.front(), "line 2");
  EXPECT_EQ(a.log.back(), "line 2001");
  EXPECT_EQ(a.changes, 2001u);
  a.push_log("multi\nline");  // stored whole
  EXPECT_EQ(a.log.back(), "multi\nline");
  EXPECT_EQ(a.changes, 2002u);
}

TEST(Activity, TakenNoticesReachTheLogOnceAfterEarlierLines) {
  Activity a;
  a.push_log("before");
  a.notice(Notice{"Created \"x\"", false});
  a.notice(Notice::failure(""));
  std::vector<Notice> shown = a.take_notices();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_FALSE(shown[0].failed);
  EXPECT_TRUE(shown[1].failed);
  EXPECT_EQ(shown[1].text, "");
  EXPECT_EQ(a.log, (std::deque<std::string>{"before", "Created \"x\"", ""}));
  EXPECT_EQ(a.changes, 3u);
  EXPECT_TRUE(a.notices.empty());
  EXPECT_TRUE(a.take_notices().empty());
  EXPECT_EQ(a.changes, 3u);
}

}  // namespace
}  // namespace orvik::app
