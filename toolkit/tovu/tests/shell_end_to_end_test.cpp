// The shell in a real window: an Xvfb server of its own, xdotool and xclip as the user.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "test_support/x_session.h"

namespace {

using test_support::Child;
using test_support::on_path;
using test_support::run_tool;

class ShellEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!on_path("Xvfb") || !on_path("xdotool") || !on_path("xclip")) {
      GTEST_SKIP() << "Xvfb, xdotool and xclip are needed (scripts/install-deps.sh)";
    }
    xvfb_ = std::make_unique<test_support::Xvfb>();
    ASSERT_FALSE(xvfb_->display.empty()) << "Xvfb did not start";
    display_ = xvfb_->display;
  }
  void TearDown() override {
    scene_.stop();
    xvfb_.reset();
  }

  void start_scene() {
    scene_ = Child::start({TOVU_SHELL_SCENE}, display_);
    ASSERT_TRUE(scene_.until("frame ")) << "no first frame";
    ASSERT_EQ(
        run_tool({"xdotool", "search", "--sync", "--name", "shell-scene", "windowfocus", "--sync"},
                 display_),
        0);
  }
  int key(const std::string& keys) { return run_tool({"xdotool", "key", keys}, display_); }

  std::unique_ptr<test_support::Xvfb> xvfb_;
  Child scene_;
  std::string display_;
};

TEST_F(ShellEndToEnd, PasteComesBeforeTheKeyAndQuitEndsTheLoop) {
  start_scene();
  Child xclip = Child::start({"xclip", "-selection", "clipboard", "-i"}, display_, true);
  const std::string text = "from xclip";
  ASSERT_EQ(write(xclip.in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(xclip.in);
  xclip.in = -1;
  xclip.wait_exit();  // it keeps serving the selection from a child of its own
  xclip.stop();

  ASSERT_EQ(key("ctrl+v"), 0);
  auto paste = scene_.until("paste ");
  ASSERT_TRUE(paste);
  EXPECT_EQ(*paste, "paste from xclip");
  EXPECT_EQ(scene_.until("key "), "key cmd+v");

  ASSERT_EQ(key("ctrl+q"), 0);
  EXPECT_TRUE(scene_.until("end "));
  EXPECT_EQ(scene_.wait_exit(), 0);
}

TEST_F(ShellEndToEnd, WakeFromAWorkerThreadReachesTheLoop) {
  start_scene();
  ASSERT_EQ(key("w"), 0);
  ASSERT_TRUE(scene_.until("waking"));
  // The wake draws exactly one frame; then the idle window draws nothing.
  std::vector<std::string> before;
  ASSERT_TRUE(scene_.until("frame ", &before));
  EXPECT_TRUE(before.empty()) << before.front();
  auto extra = scene_.line(std::chrono::milliseconds(700));
  EXPECT_FALSE(extra.has_value()) << *extra;
  ASSERT_EQ(key("ctrl+q"), 0);
  EXPECT_TRUE(scene_.until("end "));
  EXPECT_EQ(scene_.wait_exit(), 0);
}

}  // namespace
