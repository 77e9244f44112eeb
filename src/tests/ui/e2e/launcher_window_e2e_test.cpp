// The launcher window as the user meets it: the real program, a real window manager, real
// input.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "build_paths.h"
#include "launcher_desktop.h"
#include "platform/fd.h"

namespace orvik::ui::testing {
namespace {

class LauncherWindowEndToEnd : public LauncherEndToEnd {
 protected:
  // Presses at the node's centre, moves by (dx, dy) in small steps until the window followed,
  // releases.
  void drag(std::string_view name, int dx, int dy,
            const std::function<bool(const Geometry&)>& followed) {
    move_to(name);
    if (HasFatalFailure()) return;
    press_and_move(dx, dy, HandOff::Ui, followed);
  }
  // Who hands the drag to the window manager: the UI (a move once the pointer left the drag
  // slop), or the shell's resize border at the press.
  enum class HandOff { Ui, Border };
  // The window manager takes over a move or resize once the program hands it the pointer; for
  // a move the shell then tells the UI the button went up, and the steps wait for that. A
  // border's press never reaches the UI, so nothing tells of its hand-off. A manager that
  // takes the pointer only after the last step heard none of them, so the pointer is nudged
  // until the window followed, and let go only then: a release the manager never sees would
  // leave it moving the window.
  void press_and_move(int dx, int dy, HandOff hand_off,
                      const std::function<bool(const Geometry&)>& followed) {
    constexpr int kSteps = 5;
    const std::optional<Shown> before = shown();
    ASSERT_TRUE(before && before->state.pointer);
    auto handed_off = [r = before->state.releases](const FrameState& s) {
      return s.releases > r;
    };
    ASSERT_EQ(xdo({"mousedown", "1"}), 0);
    // A failed step must not leave the button held for the tests that follow. The manager
    // keeps the pointer until it has read the release, and a move sent before that goes to it
    // alone: the next input waits until it let go.
    struct Release {
      LauncherWindowEndToEnd* test;
      ~Release() {
        test->xdo({"mouseup", "1"});
        EXPECT_TRUE(poll_until([&] { return pointer_free(test->display_, test->window_); }))
            << "the window manager kept the pointer after the release";
      }
    } release{this};
    if (hand_off == HandOff::Ui) {
      ASSERT_TRUE(await_frames([p = before->state.presses](const FrameState& s) {
        return s.presses > p;
      }));
    }
    for (int i = 0; i < kSteps; ++i) {
      ASSERT_EQ(xdo({"mousemove_relative", "--", std::to_string(dx / kSteps),
                     std::to_string(dy / kSteps)}),
                0);
      if (hand_off == HandOff::Ui && i == 0) {
        ASSERT_TRUE(await_frames(handed_off)) << "the drag was not handed on";
      }
    }
    EXPECT_TRUE(poll_until([&] {
      if (followed(geometry())) return true;
      EXPECT_EQ(xdo({"mousemove_relative", "--", "1", "0"}), 0);
      EXPECT_EQ(xdo({"mousemove_relative", "--", "-1", "0"}), 0);
      return false;
    })) << "the window did not follow: " << geometry().x << "," << geometry().y << " "
        << geometry().width << "x" << geometry().height;
  }
  // Every entry below `root`: a file's bytes, or the kind of anything else.
  static std::map<std::string, std::string> folder(const std::filesystem::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      const std::string name = std::filesystem::relative(e.path(), root).string();
      out[name] = e.is_regular_file() ? orvik::testing::contents(e.path())
                  : e.is_directory()  ? "folder"
                                      : "other";
    }
    return out;
  }
  // The window ids xprop lists, in decimal as xdotool names windows.
  static std::vector<std::string> window_ids(const std::string& said) {
    std::vector<std::string> out;
    for (std::size_t at = said.find("0x"); at != std::string::npos; at = said.find("0x", at + 2)) {
      out.push_back(std::to_string(std::strtoul(said.c_str() + at, nullptr, 16)));
    }
    return out;
  }
  void double_click(std::string_view name) {
    move_to(name);
    ASSERT_EQ(xdo({"click", "--repeat", "2", "--delay", "60", "1"}), 0);
  }
  // How the program ended: its exit status, or -1 with the signal that ended it in `signal`.
  // One still running after `deadline` is killed, and the test fails.
  int program_exit(int* signal, std::chrono::seconds deadline) {
    // The C library's own wrapper is declared without C linkage here: the call goes direct.
    const platform::FileDescriptor ended(
        static_cast<int>(::syscall(SYS_pidfd_open, program_.pid, 0)));
    if (!ended.valid()) {
      ADD_FAILURE() << "can't watch the program: " << std::strerror(errno);
      ::kill(program_.pid, SIGKILL);
      return program_.wait_exit(signal);
    }
    pollfd p{ended.get(), POLLIN, 0};
    int polled = 0;
    do {
      polled = ::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(deadline).count()));
    } while (polled < 0 && errno == EINTR);
    if (polled != 1) {
      ADD_FAILURE() << "the program was still running after " << deadline.count() << " s";
      ::kill(program_.pid, SIGKILL);
    }
    return program_.wait_exit(signal);
  }
};

TEST_F(LauncherWindowEndToEnd, EmptyDataFolder) {
  start();
  ASSERT_TRUE(wait_for("0 instances"));
  ASSERT_TRUE(wait_for("Steam: not signed in"));
  expect_golden("empty");
  EXPECT_EQ(quit(), 0);
}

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
  const auto moved = [&](const Geometry& g) {
    return g.x - before.x >= 75 && g.x - before.x <= 100 && g.y - before.y >= 35 &&
           g.y - before.y <= 50;
  };
  drag("orvik launcher | version 0.1.1", 100, 50, moved);
  EXPECT_TRUE(moved(geometry())) << "from " << before.x << "," << before.y << " to "
                                 << geometry().x << "," << geometry().y;
}

TEST_F(LauncherWindowEndToEnd, OwnButtonsMaximiseRestoreMinimiseAndClose) {
  start();
  click("Maximize");
  ASSERT_TRUE(wait_for("Restore"));
  EXPECT_FALSE(find("Maximize"));
  EXPECT_TRUE(wait_geometry([](const Geometry& g) { return g.width == 1280; }));
  click("Restore");
  ASSERT_TRUE(wait_for("Maximize"));
  EXPECT_TRUE(wait_geometry([](const Geometry& g) { return g.width == 1100; }));

  click("Minimize");
  EXPECT_TRUE(poll_until([&] {
    return tool_output({"xprop", "-id", window_, "WM_STATE"}).find("Iconic") != std::string::npos;
  }));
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
  const auto resized = [&](const Geometry& g) {
    return std::abs(g.width - before.width - 60) <= 2 &&
           std::abs(g.height - before.height - 40) <= 2;
  };
  press_and_move(60, 40, HandOff::Border, resized);
  EXPECT_TRUE(resized(geometry())) << geometry().width << "x" << geometry().height;
  // The layout follows the new size.
  EXPECT_TRUE(poll_until([&] {
    std::optional<Rect> steam = find("Steam: not signed in");
    return steam && steam->max.x > 1100;
  }));
}

TEST_F(LauncherWindowEndToEnd, LogShowsTheTab) {
  start();
  click("App log");
  ASSERT_TRUE(wait_gone("Resize the table and details"));
  expect_golden("log");
  click("App log");
  EXPECT_TRUE(wait_for("Resize the table and details"));
}

TEST_F(LauncherWindowEndToEnd, RememberedSteamUserIsShownOnAskingAndSignedOut) {
  settings.steam_username = "ana";
  start();
  ASSERT_TRUE(wait_for("Steam: signed in"));
  EXPECT_FALSE(find("Steam: ana"));
  click("Steam: signed in");
  ASSERT_TRUE(wait_for("Steam: ana"));
  click("Sign out");
  EXPECT_TRUE(wait_for("Signed out"));
  EXPECT_TRUE(wait_for("Steam: not signed in"));
  EXPECT_EQ(Settings::load(data()).steam_username, std::nullopt);
}

// A hover redraws the button, not the window.
TEST_F(LauncherWindowEndToEnd, HoveringAToolbarButtonPresentsLittle) {
  start();
  ASSERT_EQ(xdo({"mousemove", "--window", window_, "300", "400"}), 0);
  DamageCounter damage(display_, window_);
  ASSERT_TRUE(damage.ok()) << "no damage reports from the X server";
  wait_quiet(damage);
  move_to("Settings");
  std::uint64_t drawn = 0;
  ASSERT_TRUE(poll_until([&] {
    drawn += damage.take();
    return drawn > 0;
  })) << "the hover drew nothing";
  drawn += wait_quiet(damage);
  const std::uint64_t window_pixels = 1100 * 720;
  EXPECT_LT(drawn * 20, window_pixels) << drawn << " of " << window_pixels << " pixels";
}

// Without a display the start fails aloud and ends as a program does, and the next start is
// not locked out. SDL's drivers that draw into memory count as no display, even named, in any
// case. A program that runs on is killed after its deadline, well within the test's own.
TEST_F(LauncherWindowEndToEnd, WithoutADisplayItStopsWithTheReason) {
  struct Case {
    std::optional<std::string> display, driver;
  };
  const Case cases[] = {{std::nullopt, std::nullopt}, {"127.0.0.1:99", std::nullopt},
                        {std::nullopt, "offscreen"},  {std::nullopt, "dummy"},
                        {std::nullopt, "OFFSCREEN"},  {std::nullopt, "evdev,Dummy"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display.value_or("no DISPLAY") + ", SDL_VIDEODRIVER " +
                 c.driver.value_or("unset"));
    test_support::Spawn spawn;
    spawn.argv = {ORVIK_PROGRAM};
    spawn.env = program_env();
    spawn.env.emplace_back("DISPLAY", c.display);
    spawn.env.emplace_back("WAYLAND_DISPLAY", std::nullopt);
    spawn.env.emplace_back("SDL_VIDEODRIVER", c.driver);
    spawn.stderr_too = true;
    program_ = test_support::Child::start(spawn);
    int signal = 0;
    EXPECT_EQ(program_exit(&signal, kPatience), 1);
    EXPECT_EQ(signal, 0);
    const std::string said = program_.rest(kPatience);
    EXPECT_NE(said.find("failed to open window: no display to open the window on" +
                        (c.driver ? " (SDL_VIDEODRIVER=" + *c.driver + " shows no window)\n"
                                  : std::string())),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("Platform("), std::string::npos) << said;
    const platform::FileDescriptor lock(
        ::open((data() / "orvik.lock").c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(lock.valid());
    EXPECT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0) << "the lock outlived the program";
  }
}

// The window manager takes the release of a move or resize: the next click is still a click.
TEST_F(LauncherWindowEndToEnd, AClickRightAfterATitleBarDragIsTaken) {
  start();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const Geometry before = geometry();
    drag("orvik launcher | version 0.1.1", 100, 50,
         [&](const Geometry& g) { return g.x != before.x; });
    ASSERT_FALSE(HasFatalFailure());
    click("New instance");
    ASSERT_TRUE(wait_for("Platform")) << "the click after the drag was lost";
    key("Escape");
    ASSERT_TRUE(wait_gone("Platform"));
  }
}

// Each drag of the resize border resizes, not every other one.
TEST_F(LauncherWindowEndToEnd, EveryDragOfAnEdgeOrCornerResizes) {
  start();
  struct Zone {
    const char* name;
    // Where to press, from the window's size; the step each drag makes.
    std::function<std::pair<int, int>(const Geometry&)> at;
    int dx, dy;
  };
  const Zone zones[] = {
      {"bottom edge", [](const Geometry& g) { return std::pair{g.width / 2, g.height - 2}; }, 0,
       -20},
      {"bottom-right corner",
       [](const Geometry& g) { return std::pair{g.width - 2, g.height - 2}; }, -20, -20},
      {"top-left corner", [](const Geometry&) { return std::pair{2, 2}; }, 20, 20},
  };
  for (const Zone& zone : zones) {
    for (int drag = 1; drag <= 6; ++drag) {
      SCOPED_TRACE(::testing::Message() << zone.name << ", drag " << drag);
      const Geometry before = geometry();
      const auto [x, y] = zone.at(before);
      point_at(x, y);
      ASSERT_FALSE(HasFatalFailure());
      const auto resized = [&](const Geometry& g) {
        return std::abs(before.width - g.width - std::abs(zone.dx)) <= 2 &&
               std::abs(before.height - g.height - std::abs(zone.dy)) <= 2;
      };
      press_and_move(zone.dx, zone.dy, HandOff::Border, resized);
      ASSERT_FALSE(HasFatalFailure());
      ASSERT_TRUE(resized(geometry())) << before.width << "x" << before.height << " became "
                                       << geometry().width << "x" << geometry().height;
    }
  }
}

// Starting the launcher again brings the running one's window back, and changes nothing else.
TEST_F(LauncherWindowEndToEnd, ASecondStartShowsTheFirst) {
  start();
  click("Minimize");
  ASSERT_TRUE(poll_until([&] {
    return tool_output({"xprop", "-id", window_, "WM_STATE"}).find("Iconic") != std::string::npos;
  }));
  const std::map<std::string, std::string> files = folder(data());
  ASSERT_TRUE(files.contains("orvik.lock"));

  test_support::Spawn spawn;
  spawn.argv = {ORVIK_PROGRAM};
  spawn.display = display_;
  spawn.env = program_env();
  spawn.stderr_too = true;
  test_support::Child second = test_support::Child::start(spawn);
  const std::string said = second.rest(kPatience);
  EXPECT_NE(said.find("Orvik is already running"), std::string::npos) << said;
  EXPECT_EQ(second.wait_exit_for(kPatience), 0);

  EXPECT_TRUE(poll_until([&] {
    return tool_output({"xprop", "-id", window_, "WM_STATE"}).find("Normal") != std::string::npos;
  }));
  EXPECT_TRUE(poll_until([&] {
    const std::vector<std::string> stacking =
        window_ids(tool_output({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}));
    return !stacking.empty() && stacking.back() == window_;
  })) << "not raised";
  EXPECT_TRUE(poll_until([&] {
    return window_ids(tool_output({"xprop", "-root", "_NET_ACTIVE_WINDOW"})) ==
           std::vector<std::string>{window_};
  })) << "not focused";
  EXPECT_EQ(folder(data()), files);
  EXPECT_EQ(quit(), 0);
}

// Linux keys in a text field: Ctrl deletes and moves by words. A field reports its label, not
// its text: the name shows once Enter made the instance.
TEST_F(LauncherWindowEndToEnd, CtrlEditsTheNewInstanceNameByWords) {
  start();
  key("ctrl+n");
  ASSERT_TRUE(wait_for("Platform"));
  type("alpha beta");
  key("ctrl+BackSpace");
  type("gamma");
  key("ctrl+Left");
  type("new ");
  key("Return");
  ASSERT_TRUE(wait_gone("Platform"));
  EXPECT_TRUE(wait_for("alpha new gamma"));
  EXPECT_TRUE(poll_until(
      [&] { return std::filesystem::is_directory(data() / "instances" / "alpha new gamma"); }));
  EXPECT_EQ(quit(), 0);
}

}  // namespace
}  // namespace orvik::ui::testing
