// The window's own steps, headless: shortcuts, selection repair, the update offer, the
// once-per-frame rules.
#include <variant>

#include "../support/window_harness.h"

namespace orvik::ui::testing {
namespace {

TEST(WindowHarness, FindsTheEmptyWindowsTextsAndClicksByName) {
  WindowHarness h;
  h.frame();
  h.frame();
  ASSERT_TRUE(h.find("0 instances"));
  ASSERT_TRUE(h.find("Steam: not signed in"));
  std::optional<NamedRect> title = h.find("orvik launcher | version 0.1.1");
  ASSERT_TRUE(title);
  EXPECT_LT(title->rect.max.y, 40);
  std::optional<NamedRect> status = h.find("0 instances");
  EXPECT_GT(status->rect.min.y, 680);

  EXPECT_FALSE(h.window().show_log);
  ASSERT_TRUE(h.click("App log"));
  EXPECT_TRUE(h.window().show_log);
  EXPECT_FALSE(h.window().dialog);
}

}  // namespace
}  // namespace orvik::ui::testing
