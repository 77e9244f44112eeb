// The launcher window as the user meets it: the real program, a real window manager, real
// input.
#include <cstdlib>

#include "launcher_desktop.h"

namespace orvik::ui::testing {
namespace {

// Adds mouse gestures made of real X input to the launcher fixture. Each one starts where the
// pointer already is or moves it to a named node first.
class LauncherWindowEndToEnd : public LauncherEndToEnd {
 protected:
  // Presses at the node's centre, moves by (dx, dy) in small steps, releases.
  void drag(std::string_view name, int dx, int dy) {
    move_to(name);
    // A fatal assertion only leaves the function it is in, so a failed move_to() has to be noticed
    // here, or the press would land wherever the pointer happens to be.
    if (HasFatalFailure()) return;
    press_and_move(dx, dy, true);
  }
  // The window manager takes over a move or resize once it starts: the program sees the press
  // and the first step only when it decides what the drag does (`program_decides`).
  void press_and_move(int dx, int dy, bool program_decides) {
    // The distance is split by integer division, so dx and dy should be multiples of 5: a drag of
    // 100 by 50 becomes five steps of 20 by 10, while a remainder would be lost.
    constexpr int kSteps = 5;
    const std::optional<Shown> before = shown();
    ASSERT_TRUE(before && before->state.pointer);
    ASSERT_EQ(xdo({"mousedown", "1"}), 0);
    if (program_decides) {
      // Waits until the program has counted the press, so that no movement is sent ahead of it.
      ASSERT_TRUE(await_frames([p = before->state.presses](const FrameState& s) {
        return s.presses > p;
      }));
    }
    for (int i = 0; i < kSteps; ++i) {
      ASSERT_EQ(xdo({"mousemove_relative", "--", std::to_string(dx / kSteps),
                     std::to_string(dy / kSteps)}),
                0);
      // Only the first step is waited for; after it the window manager may hold the pointer, and
      // the program's own position need not follow.
      if (program_decides && i == 0) {
        const std::pair at{before->state.pointer->first + dx / kSteps,
                           before->state.pointer->second + dy / kSteps};
        ASSERT_TRUE(await_frames([at](const FrameState& s) { return s.pointer == at; }));
      }
    }
    ASSERT_EQ(xdo({"mouseup", "1"}), 0);
  }
  void double_click(std::string_view name) {
    move_to(name);
    // Both clicks come from one xdo call, 60 ms apart, so the time it takes to start a second
    // process cannot pull them apart.
    ASSERT_EQ(xdo({"click", "--repeat", "2", "--delay", "60", "1"}), 0);
  }
};

TEST_F(LauncherWindowEndToEnd, EmptyDataFolder) {
  start();
  ASSERT_TRUE(wait_for("0 instances"));
  ASSERT_TRUE(wait_for("Steam: not signed in"));
  expect_golden("empty");
  EXPECT_EQ(quit(), 0);
}

// The button's name shows what the program believes and the geometry what the window manager did,
// so both are checked, in both directions.
TEST_F(LauncherWindowEndToEnd, DoubleClickOnTheTitleRowMaximisesAndRestores) {
  start();
  double_click("orvik launcher | version 0.1.1");
  EXPECT_TRUE(wait_for("Restore"));
  EXPECT_TRUE(wait_geometry([](const Geometry& g) { return g.width == 1280 && g.height == 800; }));
  double_click("orvik launcher | version 0.1.1");
  EXPECT_TRUE(wait_for("Maximize"));
  EXPECT_TRUE(wait_geometry([](const Geometry& g) { return g.width == 1100 && g.height == 720; }));
}

TEST_F(LauncherWindowEndToEnd, DraggingTheTitleRowMovesTheWindow) {
  start();
  const Geometry before = geometry();
  EXPECT_EQ(before.width, 1100);
  EXPECT_EQ(before.height, 720);
  // The move starts once the pointer left the drag slop: the first step is not followed.
  drag("orvik launcher | version 0.1.1", 100, 50);
  // The drag makes steps of 20 by 10 pixels. Without the first step the window moves 80 by 40,
  // which the lower bounds of 75 and 35 allow for; the upper bounds are the full drag.
  EXPECT_TRUE(wait_geometry([&](const Geometry& g) {
    return g.x - before.x >= 75 && g.x - before.x <= 100 && g.y - before.y >= 35 &&
           g.y - before.y <= 50;
  })) << "from "
      << before.x << "," << before.y << " to " << geometry().x << "," << geometry().y;
}

TEST_F(LauncherWindowEndToEnd, OwnButtonsMaximiseRestoreMinimiseAndClose) {
  start();
  click("Maximize");
  ASSERT_TRUE(wait_for("Restore"));
  // Restore takes the place of Maximize, so the old name must be gone as well.
  EXPECT_FALSE(find("Maximize"));
  EXPECT_TRUE(wait_geometry([](const Geometry& g) { return g.width == 1280; }));
  click("Restore");
  ASSERT_TRUE(wait_for("Maximize"));
  EXPECT_TRUE(wait_geometry([](const Geometry& g) { return g.width == 1100; }));

  click("Minimize");
  EXPECT_TRUE(poll_until([&] {
    // The window manager sets this property in its own time, hence the polling; Iconic is the X11
    // state of a minimised window.
    return tool_output({"xprop", "-id", window_, "WM_STATE"}).find("Iconic") != std::string::npos;
  }));
  // Brings the window back before quit(), which is to find it active.
  ASSERT_EQ(xdo({"windowactivate", "--sync", window_}), 0);
  EXPECT_EQ(quit(), 0);
}

TEST_F(LauncherWindowEndToEnd, TheBottomRightCornerResizes) {
  start();
  const Geometry before = geometry();
  // Inside the window, within its 6-pixel border.
  ASSERT_EQ(xdo({"mousemove", "--window", window_, std::to_string(before.width - 2),
                 std::to_string(before.height - 2)}),
            0);
  press_and_move(60, 40, false);
  EXPECT_TRUE(wait_geometry([&](const Geometry& g) {
    // Allows two pixels either way, since the window manager may not follow the pointer exactly.
    return std::abs(g.width - before.width - 60) <= 2 &&
           std::abs(g.height - before.height - 40) <= 2;
  })) << geometry().width
      << "x" << geometry().height;
  // The layout follows the new size.
  EXPECT_TRUE(poll_until([&] {
    std::optional<Rect> steam = find("Steam: not signed in");
    // The label can only end beyond 1100, the starting width, if the content was laid out again
    // for the wider window.
    return steam && steam->max.x > 1100;
  }));
}

TEST_F(LauncherWindowEndToEnd, LogShowsTheTab) {
  start();
  click("App log");
  // The splitter belongs to the table view, so its absence shows that the log has taken over, and
  // its return that a second click switched back.
  ASSERT_TRUE(wait_gone("Resize the table and details"));
  expect_golden("log");
  click("App log");
  EXPECT_TRUE(wait_for("Resize the table and details"));
}

TEST_F(LauncherWindowEndToEnd, RememberedSteamUserIsShownOnAskingAndSignedOut) {
  settings.steam_username = "ana";
  start();
  ASSERT_TRUE(wait_for("Steam: signed in"));
  // Signed in, the bar keeps the account name to itself until it is clicked.
  EXPECT_FALSE(find("Steam: ana"));
  click("Steam: signed in");
  ASSERT_TRUE(wait_for("Steam: ana"));
  click("Sign out");
  EXPECT_TRUE(wait_for("Signed out"));
  EXPECT_TRUE(wait_for("Steam: not signed in"));
  // Reads the settings back from the data folder: signing out must forget the name on disk too,
  // not just in the window.
  EXPECT_EQ(Settings::load(data()).steam_username, std::nullopt);
}

// A hover redraws the button, not the window.
TEST_F(LauncherWindowEndToEnd, HoveringAToolbarButtonPresentsLittle) {
  start();
  // Parks the pointer away from the toolbar before counting starts, so that the hover below is a
  // real change.
  ASSERT_EQ(xdo({"mousemove", "--window", window_, "300", "400"}), 0);
  DamageCounter damage(display_, window_);
  ASSERT_TRUE(damage.ok()) << "no damage reports from the X server";
  wait_quiet(damage);
  move_to("Settings");
  std::uint64_t drawn = 0;
  // take() empties the counter, so the amounts are added up; the wait that follows collects
  // whatever is still drawn after the first report.
  ASSERT_TRUE(poll_until([&] {
    drawn += damage.take();
    return drawn > 0;
  })) << "the hover drew nothing";
  drawn += wait_quiet(damage);
  const std::uint64_t window_pixels = 1100 * 720;
  // Multiplying avoids an integer division: the limit is a twentieth of 792000, so the hover must
  // draw fewer than 39600 pixels.
  EXPECT_LT(drawn * 20, window_pixels) << drawn << " of " << window_pixels << " pixels";
}

TEST_F(LauncherWindowEndToEnd, WithoutADisplayItStopsWithTheReason) {
  test_support::Spawn spawn;
  spawn.argv = {ORVIK_PROGRAM};
  spawn.env = program_env();
  spawn.env.emplace_back("DISPLAY", "127.0.0.1:99");
  spawn.env.emplace_back("WAYLAND_DISPLAY", std::nullopt);
  // Holds SDL to X11, so it cannot fall back to another video driver and open a window after all.
  spawn.env.emplace_back("SDL_VIDEODRIVER", "x11");
  spawn.stderr_too = true;
  program_ = test_support::Child::start(spawn);
  // Reads the output to its end before asking for the exit; stderr is part of it, which is where
  // the reason may be printed.
  const std::string said = program_.rest(kPatience);
  EXPECT_NE(said.find("failed to open window: Platform("), std::string::npos) << said;
  int signal = 0;
  // An exit code of -1 goes with death by a signal, and the signal tells an abort from any other
  // crash.
  EXPECT_EQ(program_.wait_exit(&signal), -1);
  EXPECT_EQ(signal, SIGABRT);
}

}  // namespace
}  // namespace orvik::ui::testing
