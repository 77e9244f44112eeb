/*
 * Checks that Activity's log stays bounded both in lines and in line length, and how notices pass
 * through it. A notice waits in notices until take_notices hands it out and logs it, while changes
 * counts the lines added, not the lines still held.
 */
#include "app/activity.h"

#include <string>

#include "format/shown_text.h"
#include "format/text.h"
#include "gtest/gtest.h"

namespace orvik::app {
namespace {

TEST(Activity, KeepsTheNewest2000LinesAndCountsEveryOne) {
  Activity a;
  for (int i = 1; i <= 2001; ++i) a.push_log("line " + std::to_string(i));
  EXPECT_EQ(a.log.size(), 2000u);
  // 2001 pushes into 2000 places drop just the first line, yet changes still counts it.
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
  // One pushed line and two taken notices; the empty take below adds nothing.
  EXPECT_EQ(a.changes, 3u);
  EXPECT_TRUE(a.notices.empty());
  EXPECT_TRUE(a.take_notices().empty());
  EXPECT_EQ(a.changes, 3u);
}

// A tool line or a server's message of megabytes is cut to what a line can show, at a character
// boundary, with an ellipsis for the rest; short texts stay as they are.
TEST(Activity, LongLinesAndNoticesAreCutWithAnEllipsis) {
  const std::string ellipsis = "\u2026";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"a 16 MiB line", std::string(16u << 20, 'x')},
      {"two-byte characters",
       [] {
         std::string s;
         for (int i = 0; i < 5000; ++i) s += "\u00e9";
         return s;
       }()},
      {"one byte over", std::string(format::kShownTextCap + 1, 'y')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Activity a;
    a.push_log(c.text);
    a.notice(Notice::failure(c.text));
    const std::vector<Notice> shown = a.take_notices();
    ASSERT_EQ(shown.size(), 1u);
    // The pushed line, the notice as shown, and the notice as the take logged it.
    for (const std::string& text : {a.log.front(), shown[0].text, a.log.back()}) {
      EXPECT_LE(text.size(), format::kShownTextCap);
      // The ellipsis takes three bytes, and stopping at a character boundary gives up at most
      // three more, so a proper cut lands within 8 bytes of the cap.
      EXPECT_GT(text.size(), format::kShownTextCap - 8);
      EXPECT_TRUE(text.ends_with(ellipsis));
      EXPECT_TRUE(format::is_utf8(text));
      EXPECT_TRUE(c.text.starts_with(text.substr(0, text.size() - ellipsis.size())));
    }
  }
  Activity a;
  // A text exactly at the cap is kept whole.
  a.push_log(std::string(format::kShownTextCap, 'z'));
  EXPECT_EQ(a.log.back(), std::string(format::kShownTextCap, 'z'));
}

}  // namespace
}  // namespace orvik::app
