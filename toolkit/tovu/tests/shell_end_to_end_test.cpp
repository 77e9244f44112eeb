// The shell in a real window: an Xvfb server of its own (and openbox where a window manager is
// needed), xdotool and xclip as the user, the scene program (e2e/shell_scene.cpp) reporting
// what reached its UI and what its loop did. Waits are bounded waits for the scene's lines.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "e2e/x_window.h"
#include "test_support/x_session.h"

namespace {

using namespace std::chrono_literals;
using test_support::Child;
using test_support::on_path;
using tovu_gfx::testing::Image;

constexpr int kWidth = 480, kHeight = 300;
// The scene's second box, in window coordinates.
constexpr int kBoxX = 130, kBoxY = 76;
// A point on the scene's bar, away from its resize border.
constexpr int kBarX = 200, kBarY = 16;

// One "frame" line of the scene.
struct FrameLine {
  std::uint64_t number = 0;
  std::uint64_t waits = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
};

std::optional<FrameLine> parse_frame(const std::string& line) {
  FrameLine f;
  int max = 0;
  if (std::sscanf(line.c_str(), "frame %lu waits %lu size %dx%d max %d", &f.number, &f.waits,
                  &f.width, &f.height, &max) != 5) {
    return std::nullopt;
  }
  f.maximized = max != 0;
  return f;
}

using Geometry = tovu::testing::WindowGeometry;

class ShellEndToEnd : public ::testing::Test {
 protected:
  static constexpr auto kPatience = 30s;

  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xclip", "openbox", "xprop"}) {
      if (!on_path(tool)) GTEST_SKIP() << tool << " is needed (scripts/install-deps.sh)";
    }
    xvfb_ = std::make_unique<test_support::Xvfb>();
    ASSERT_FALSE(xvfb_->display.empty()) << "Xvfb did not start";
    display_ = xvfb_->display;
  }
  void TearDown() override {
    scene_.stop();
    wm_.stop();
    xvfb_.reset();
  }

  // Starts the scene; returns once its window is shown, has the focus and drew its first frame.
  // `config`: the window manager's rc.xml in place of the system's.
  void start_scene(bool window_manager = false, const std::string& config = {}) {
    if (window_manager) {
      // openbox that stalls in its start is rare; a second one on the same server comes up.
      bool up = false;
      std::string said;
      for (int attempt = 0; attempt < 3 && !up; ++attempt) {
        up = wm_.start(display_, kPatience, config);
        if (!up) said += wm_.said + "; ";
      }
      ASSERT_TRUE(up) << "openbox did not come up on " << display_ << "; it said: " << said;
    }
    scene_ = Child::start({TOVU_SHELL_SCENE}, display_, true);
    ASSERT_TRUE(until("frame ")) << "no first frame";
    ASSERT_TRUE(poll_until([&] {
      window_ = output({"xdotool", "search", "--onlyvisible", "--name", "^shell-scene$"});
      window_ = window_.substr(0, window_.find('\n'));
      return !window_.empty();
    })) << "no window";
    ASSERT_EQ(xdo({window_manager ? "windowactivate" : "windowfocus", "--sync", window_}), 0);
  }

  // [SECTION] what the scene says

  // Reads lines until none came for a while; the last frame line among them, if any.
  std::optional<FrameLine> settle(std::vector<std::string>* lines = nullptr) {
    std::optional<FrameLine> last;
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
      std::optional<std::string> l = scene_.line(300ms);
      if (!l) break;
      if (auto f = parse_frame(*l)) last = f;
      if (lines) lines->push_back(*l);
    }
    return last;
  }
  // Reads lines until one starts with `prefix`; the lines before it go to `skipped`.
  std::optional<std::string> until(const std::string& prefix,
                                   std::vector<std::string>* skipped = nullptr) {
    while (std::optional<std::string> l = scene_.line(kPatience)) {
      if (l->rfind(prefix, 0) == 0) return l;
      if (skipped) skipped->push_back(*l);
    }
    return std::nullopt;
  }
  std::optional<FrameLine> next_frame() {
    std::optional<std::string> l = until("frame ");
    return l ? parse_frame(*l) : std::nullopt;
  }
  // Frame lines until one satisfies `ok`.
  std::optional<FrameLine> frame_until(const std::function<bool(const FrameLine&)>& ok) {
    while (std::optional<FrameLine> f = next_frame()) {
      if (ok(*f)) return f;
    }
    return std::nullopt;
  }
  void tell(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(scene_.in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // [SECTION] the user

  int xdo(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return test_support::run_tool(args, display_);
  }
  void key(const std::string& keys) { ASSERT_EQ(xdo({"key", keys}), 0); }
  // Ctrl held until the scene said `heard`: the UI reads a shortcut's modifiers when it builds
  // the frame, and a loaded machine can take the whole chord in before that.
  void ctrl_key(const std::string& k, const std::string& heard) {
    ASSERT_EQ(xdo({"keydown", "ctrl"}), 0);
    key(k);
    EXPECT_TRUE(until(heard)) << "nothing said " << heard;
    ASSERT_EQ(xdo({"keyup", "ctrl"}), 0);
  }
  void move_to(int x, int y) {
    ASSERT_EQ(xdo({"mousemove", "--window", window_, std::to_string(x), std::to_string(y)}), 0);
  }
  // Holds the left button at the pointer, moves by (dx, dy) in five steps, lets go.
  void drag_by(int dx, int dy) {
    ASSERT_EQ(xdo({"mousedown", "1"}), 0);
    for (int i = 0; i < 5; ++i) {
      ASSERT_EQ(xdo({"mousemove_relative", "--", std::to_string(dx / 5), std::to_string(dy / 5)}),
                0);
    }
    ASSERT_EQ(xdo({"mouseup", "1"}), 0);
  }

  // Holds the left button where the pointer is, which must be in the resize border, and drags
  // by (dx, dy) until the window is `want`, then lets go once the manager gave the pointer
  // back. The press never reaches the UI: the shell hands it to the manager and tells the UI
  // of a release. A manager that takes the pointer after the last step heard none of them, so
  // the pointer is nudged until the window followed.
  void resize_by(int dx, int dy, const Geometry& want) {
    ASSERT_TRUE(poll_until([&] { return tovu::testing::pointer_free(display_); }))
        << "the pointer stays held";
    ASSERT_EQ(xdo({"mousedown", "1"}), 0);
    struct Release {
      ShellEndToEnd* test;
      ~Release() { test->xdo({"mouseup", "1"}); }
    } release{this};
    std::optional<std::string> heard;
    while ((heard = scene_.line(kPatience))) {
      if (heard->rfind("release ", 0) == 0) break;
      ASSERT_NE(heard->rfind("press ", 0), 0u) << "the UI got the border's " << *heard;
    }
    ASSERT_TRUE(heard) << "no hand-off to the window manager";
    for (int i = 0; i < 5; ++i) {
      ASSERT_EQ(xdo({"mousemove_relative", "--", std::to_string(dx / 5), std::to_string(dy / 5)}),
                0);
    }
    const auto followed = [&](const Geometry& g) {
      return std::abs(g.x - want.x) <= 2 && std::abs(g.y - want.y) <= 2 &&
             std::abs(g.width - want.width) <= 2 && std::abs(g.height - want.height) <= 2;
    };
    EXPECT_TRUE(poll_until([&] {
      if (followed(geometry())) return true;
      EXPECT_EQ(xdo({"mousemove_relative", "--", "1", "0"}), 0);
      EXPECT_EQ(xdo({"mousemove_relative", "--", "-1", "0"}), 0);
      return false;
    })) << "wanted "
        << want.width << "x" << want.height << " at " << want.x << "," << want.y << ", got "
        << geometry().width << "x" << geometry().height << " at " << geometry().x << ","
        << geometry().y;
  }

  // [SECTION] the window

  Geometry geometry() {
    return tovu::testing::window_geometry(display_, window_).value_or(Geometry{});
  }
  bool wait_geometry(const std::function<bool(const Geometry&)>& ok) {
    return poll_until([&] { return ok(geometry()); });
  }
  std::optional<Image> screenshot() { return tovu::testing::grab_window(display_, window_); }
  void expect_golden(const std::string& name, const Image& got) {
    const std::string message = tovu_gfx::testing::check_golden(
        std::filesystem::path(ORVIK_TEST_DATA) / "golden", name, got);
    EXPECT_EQ(message, "") << "the window differs from golden/" << name << ".png";
  }

  std::string output(const std::vector<std::string>& argv) {
    Child c = Child::start(argv, display_);
    std::string out = c.rest(kPatience);
    c.wait_exit_for(kPatience);
    c.stop();
    return out;
  }
  // Looks again every 20 ms until `done` holds or the patience ran out.
  static bool poll_until(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(20ms);
    }
  }

  std::unique_ptr<test_support::Xvfb> xvfb_;
  test_support::WindowManager wm_;
  Child scene_;
  std::string display_;
  std::string window_;
};

// [SECTION] without a window manager

// The first frame and a hovered box look as they should; the hover hands SDL only the box, and
// what it shows equals a full repaint of the same state.
TEST_F(ShellEndToEnd, HoverRepaintsOneBoxAndEqualsAFullRepaint) {
  ASSERT_NO_FATAL_FAILURE(start_scene());
  move_to(400, 250);
  settle();
  std::optional<Image> first = screenshot();
  ASSERT_TRUE(first);
  expect_golden("shell_scene", *first);

  move_to(kBoxX, kBoxY);
  ASSERT_TRUE(next_frame());
  std::vector<std::string> lines;
  settle(&lines);
  std::optional<Image> hovered = screenshot();
  ASSERT_TRUE(hovered);
  expect_golden("shell_scene_hover", *hovered);
  // Each frame's bytes are said when the next one starts: a wake draws one more.
  tell("wake");
  settle(&lines);
  std::uint64_t bytes = 0;
  for (const std::string& l : lines) {
    if (l.rfind("presented ", 0) == 0) bytes += std::stoull(l.substr(10));
  }
  const std::uint64_t full = std::uint64_t{kWidth} * kHeight * 4;
  // Exactly the box's 60 × 40 pixels, well under 5 % of the window.
  EXPECT_EQ(bytes, 60u * 40 * 4);
  EXPECT_LT(bytes * 20, full) << bytes << " of " << full << " bytes presented for a hover";

  // A size change repaints everything; back at the old size the pixels are the hover's.
  ASSERT_EQ(xdo({"windowsize", window_, std::to_string(kWidth + 8), std::to_string(kHeight)}), 0);
  ASSERT_TRUE(frame_until([](const FrameLine& f) { return f.width == kWidth + 8; }));
  ASSERT_EQ(xdo({"windowsize", window_, std::to_string(kWidth), std::to_string(kHeight)}), 0);
  ASSERT_TRUE(frame_until([](const FrameLine& f) { return f.width == kWidth; }));
  settle();
  std::optional<Image> repainted = screenshot();
  ASSERT_TRUE(repainted);
  EXPECT_TRUE(repainted->pixels == hovered->pixels) << "a full repaint differs from the hover";
}

TEST_F(ShellEndToEnd, PasteComesBeforeTheKeyAndQuitEndsTheLoop) {
  ASSERT_NO_FATAL_FAILURE(start_scene());
  Child xclip = Child::start({"xclip", "-selection", "clipboard", "-i"}, display_, true);
  const std::string text = "from xclip";
  ASSERT_EQ(write(xclip.in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(xclip.in);
  xclip.in = -1;
  // It keeps serving the selection from a child of its own once this one ends.
  const bool took = xclip.wait_exit_for(30s).has_value();
  xclip.stop();
  ASSERT_TRUE(took) << "xclip did not take the text";

  key("ctrl+v");
  auto paste = until("paste ");
  ASSERT_TRUE(paste);
  EXPECT_EQ(*paste, "paste from xclip");
  EXPECT_EQ(until("key "), "key cmd+v");

  ctrl_key("q", "end ");
  EXPECT_EQ(scene_.wait_exit_for(kPatience), 0);
}

TEST_F(ShellEndToEnd, CopiedTextReadsBackThroughXclip) {
  ASSERT_NO_FATAL_FAILURE(start_scene());
  ctrl_key("c", "copied");
  std::string got;
  EXPECT_TRUE(poll_until([&] {
    got = output({"xclip", "-selection", "clipboard", "-o"});
    return got == "from the scene";
  })) << "xclip read \""
      << got
      << "\"; targets: " << output({"xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"})
      << "; the scene said " << scene_.rest(1s);
}

// Counted, not timed: once settled, two seconds give no frame and no return from the wait; a
// worker thread's wake then gives exactly one of each.
TEST_F(ShellEndToEnd, IdleIsIdleAndAWakeDrawsOneFrame) {
  ASSERT_NO_FATAL_FAILURE(start_scene());
  settle();
  tell("wake");
  std::optional<FrameLine> before = next_frame();
  ASSERT_TRUE(before);
  std::optional<std::string> idle = scene_.line(2s);
  EXPECT_FALSE(idle) << "while idle: " << *idle;

  tell("wake");
  std::optional<FrameLine> woken = next_frame();
  ASSERT_TRUE(woken);
  EXPECT_EQ(woken->number, before->number + 1);
  EXPECT_EQ(woken->waits, before->waits + 1);
  std::optional<std::string> extra = scene_.line(500ms);
  EXPECT_FALSE(extra) << "after the wake: " << *extra;
}

// An animation that asks for three redraws gets three frames, each after one return from the
// wait, and then the loop sleeps. The window manager may still send an event of its own in
// between, so one return more is no spin.
TEST_F(ShellEndToEnd, AnAnimationWakesTheLoopOnlyWhenItAsked) {
  ASSERT_NO_FATAL_FAILURE(start_scene());
  settle();
  tell("animate");
  std::optional<FrameLine> asked = next_frame();
  ASSERT_TRUE(asked);
  for (int left = 2; left >= 0; --left) {
    ASSERT_EQ(until("tick "), "tick " + std::to_string(left));
    std::optional<FrameLine> tick = next_frame();
    ASSERT_TRUE(tick);
    EXPECT_EQ(tick->number - asked->number, static_cast<std::uint64_t>(3 - left));
    EXPECT_GE(tick->waits - asked->waits, static_cast<std::uint64_t>(3 - left));
    EXPECT_LE(tick->waits - asked->waits, static_cast<std::uint64_t>(3 - left + 1));
  }
  std::optional<std::string> after = scene_.line(1s);
  EXPECT_TRUE(!after || after->rfind("presented ", 0) == 0) << *after;
  if (after) {
    std::optional<std::string> more = scene_.line(1s);
    EXPECT_FALSE(more) << "after the last tick: " << *more;
  }
}

// The move request goes nowhere without a manager that supports it: the window stays, and the
// UI sees the real release only, no synthetic one.
TEST_F(ShellEndToEnd, WithoutAWindowManagerAMoveDoesNothing) {
  ASSERT_NO_FATAL_FAILURE(start_scene());
  const Geometry before = geometry();
  move_to(kBarX, kBarY);
  drag_by(100, 50);
  std::vector<std::string> lines;
  ASSERT_TRUE(until("release "));
  settle(&lines);
  for (const std::string& l : lines) EXPECT_NE(l.rfind("release ", 0), 0u) << "a second " << l;
  const Geometry after = geometry();
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
}

TEST_F(ShellEndToEnd, DeleteWindowMessageEndsTheLoop) {
  ASSERT_NO_FATAL_FAILURE(start_scene());
  ASSERT_TRUE(tovu::testing::send_delete_window(display_, window_));
  EXPECT_TRUE(until("end "));
  EXPECT_EQ(scene_.wait_exit_for(kPatience), 0);
}

// SDL's drivers that draw into memory are refused even by name, in any case (SDL reads the
// names so), with a display at hand: a window there would run unseen. Named beside one that
// shows a window, that one serves, and the window is on the display.
TEST_F(ShellEndToEnd, DriversThatShowNothingAreRefused) {
  for (const std::string driver : {"offscreen", "dummy", "evdev", "OFFSCREEN", "Offscreen",
                                   "DUMMY,Offscreen", "offscreen,x11", "Offscreen,x11"}) {
    SCOPED_TRACE(driver);
    const bool opens = driver.find("x11") != std::string::npos;
    test_support::Spawn spawn;
    spawn.argv = {TOVU_SHELL_SCENE};
    spawn.display = display_;
    spawn.env.emplace_back("SDL_VIDEODRIVER", driver);
    spawn.stderr_too = true;
    Child scene = Child::start(spawn);
    const std::optional<std::string> said = scene.line(kPatience);
    if (opens) {
      EXPECT_TRUE(said && said->rfind("frame ", 0) == 0) << said.value_or("nothing");
      EXPECT_TRUE(poll_until([&] {
        return !output({"xdotool", "search", "--onlyvisible", "--name", "^shell-scene$"}).empty();
      })) << "no window on the display";
    } else {
      EXPECT_EQ(said,
                "error EventLoop(\"no display to open the window on "
                "(SDL_VIDEODRIVER=" +
                    driver + " shows no window)\")");
      EXPECT_EQ(scene.wait_exit_for(kPatience), 1);
    }
    scene.stop();
  }
}

// The press goes where the server saw it when SDL says otherwise, as after a window manager's
// resize; a press emulated from a touch keeps its own place.
TEST_F(ShellEndToEnd, APressLandsWhereTheServerSawItUnlessATouchMadeIt) {
  ASSERT_NO_FATAL_FAILURE(start_scene());
  settle();
  for (const std::string from : {"mouse", "touch"}) {
    SCOPED_TRACE(from);
    tell("push " + from + " " + std::to_string(kBoxX) + " " + std::to_string(kBoxY) + " 400 250");
    EXPECT_EQ(until("press "), from == "mouse"
                                   ? "press " + std::to_string(kBoxX) + " " + std::to_string(kBoxY)
                                   : std::string("press 400 250"));
    ASSERT_TRUE(until("release "));
  }
}

// [SECTION] with openbox

TEST_F(ShellEndToEnd, DraggingTheBarMovesTheWindowThenTheUiSeesTheRelease) {
  ASSERT_NO_FATAL_FAILURE(start_scene(true));
  const Geometry before = geometry();
  move_to(kBarX, kBarY);
  drag_by(100, 50);
  // The move starts once the pointer left the drag slop: the first step is not followed.
  EXPECT_TRUE(wait_geometry([&](const Geometry& g) {
    return g.x - before.x >= 75 && g.x - before.x <= 100 && g.y - before.y >= 35 &&
           g.y - before.y <= 50;
  })) << "from "
      << before.x << "," << before.y << " to " << geometry().x << "," << geometry().y;
  // The manager took the real release: the shell hands the UI one of its own.
  ASSERT_TRUE(until("release "));
  std::vector<std::string> lines;
  settle(&lines);
  for (const std::string& l : lines) EXPECT_NE(l.rfind("release ", 0), 0u) << "a second " << l;
}

TEST_F(ShellEndToEnd, APressAtThreeThreeResizesFromTheNorthWestCorner) {
  ASSERT_NO_FATAL_FAILURE(start_scene(true));
  const Geometry before = geometry();
  move_to(3, 3);
  drag_by(-40, -30);
  EXPECT_TRUE(wait_geometry([&](const Geometry& g) {
    return std::abs(g.width - before.width - 40) <= 2 &&
           std::abs(g.height - before.height - 30) <= 2 && std::abs(before.x - g.x - 40) <= 2 &&
           std::abs(before.y - g.y - 30) <= 2;
  })) << geometry().width
      << "x" << geometry().height << " at " << geometry().x << "," << geometry().y;
  EXPECT_TRUE(frame_until([&](const FrameLine& f) { return f.width >= kWidth + 38; }));
}

// Each edge and corner dragged outward twice, then inward twice, pressing where the last drag
// left the pointer, as a user would: the pointer got there under the manager's hold, unheard
// of by SDL. Every drag resizes and no press reaches the UI; a click on a box afterwards acts
// on that box alone.
TEST_F(ShellEndToEnd, EveryEdgeAndCornerResizesBothWaysAndAClickLandsWhereItIs) {
  ASSERT_NO_FATAL_FAILURE(start_scene(true));
  // Room on every side of the window.
  ASSERT_EQ(xdo({"windowmove", "--sync", window_, "260", "220"}), 0);
  ASSERT_TRUE(wait_geometry([](const Geometry& g) { return g.x == 260 && g.y == 220; }))
      << geometry().x << "," << geometry().y;
  struct Zone {
    const char* name;
    int out_x, out_y;  // outward: which way the edge or corner moves
  };
  const Zone zones[] = {{"north", 0, -1},     {"south", 0, 1},        {"east", 1, 0},
                        {"west", -1, 0},      {"north-west", -1, -1}, {"north-east", 1, -1},
                        {"south-east", 1, 1}, {"south-west", -1, 1}};
  constexpr int kStep = 20;
  // Inside the window, 3 pixels into its 6-pixel border; centred along an edge.
  const auto press_point = [](const Zone& z, const Geometry& g) {
    const int x = z.out_x < 0 ? 3 : z.out_x > 0 ? g.width - 3 : g.width / 2;
    const int y = z.out_y < 0 ? 3 : z.out_y > 0 ? g.height - 3 : g.height / 2;
    return std::pair{x, y};
  };
  int box = 0;
  for (const Zone& zone : zones) {
    const Geometry start = geometry();
    const auto [px, py] = press_point(zone, start);
    move_to(px, py);
    for (int drag = 0; drag < 4; ++drag) {
      SCOPED_TRACE(::testing::Message() << zone.name << ", drag " << drag + 1);
      const int sign = drag < 2 ? 1 : -1;
      const int dx = zone.out_x * sign * kStep, dy = zone.out_y * sign * kStep;
      Geometry want = geometry();
      want.width += zone.out_x * dx;
      want.height += zone.out_y * dy;
      if (zone.out_x < 0) want.x += dx;
      if (zone.out_y < 0) want.y += dy;
      ASSERT_NO_FATAL_FAILURE(resize_by(dx, dy, want));
    }
    box = box % 3 + 1;
    SCOPED_TRACE(::testing::Message() << "after " << zone.name << ", box " << box);
    ASSERT_TRUE(poll_until([&] { return tovu::testing::pointer_free(display_); }));
    const int box_x = kBoxX + (box - 2) * 76;
    move_to(box_x, kBoxY);
    ASSERT_EQ(xdo({"click", "1"}), 0);
    std::vector<std::string> before;
    const std::optional<std::string> clicked = until("click ", &before);
    ASSERT_EQ(clicked, "click box " + std::to_string(box));
    std::vector<std::string> presses;
    for (const std::string& l : before) {
      if (l.rfind("press ", 0) == 0) presses.push_back(l);
    }
    EXPECT_EQ(presses, std::vector<std::string>{"press " + std::to_string(box_x) + " " +
                                                std::to_string(kBoxY)});
  }
  std::vector<std::string> after;
  settle(&after);
  for (const std::string& l : after) {
    EXPECT_NE(l.rfind("click ", 0), 0u) << l;
    EXPECT_NE(l.rfind("press ", 0), 0u) << l;
  }
}

// A press and its release sent together on the border, as automation and some remote desktops
// send them, hand nothing to the manager: it would wait for a release that came already and
// resize until the next click. The UI hears the release, the next click elsewhere is a click
// and the window keeps its size; a drag still resizes.
TEST_F(ShellEndToEnd, APressAndReleaseAtOnceOnTheBorderResizeNothing) {
  ASSERT_NO_FATAL_FAILURE(start_scene(true));
  const Geometry before = geometry();
  struct Zone {
    const char* name;
    int x, y;
  };
  const Zone zones[] = {{"east", kWidth - 3, kHeight / 2},
                        {"south-east", kWidth - 3, kHeight - 3},
                        {"north-west", 3, 3}};
  for (const Zone& zone : zones) {
    SCOPED_TRACE(zone.name);
    move_to(zone.x, zone.y);
    ASSERT_TRUE(tovu::testing::click_at_once(display_));
    std::vector<std::string> lines;
    ASSERT_TRUE(until("release ", &lines)) << "the release was not heard";
    for (const std::string& l : lines) EXPECT_NE(l.rfind("press ", 0), 0u) << l;
    move_to(kBoxX, kBoxY);
    ASSERT_EQ(xdo({"click", "1"}), 0);
    ASSERT_EQ(until("click "), std::string("click box 2"))
        << "the click went to the window manager";
    const Geometry after = geometry();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
  }
  move_to(kWidth - 3, kHeight / 2);
  Geometry wider = before;
  wider.width += 20;
  ASSERT_NO_FATAL_FAILURE(resize_by(20, 0, wider));
}

// The release can also reach the server after the shell looked at the button and before the
// manager took the pointer: the manager, held stopped here, takes up the hand-off only once the
// button is up. The window heard the release in its place and has the manager cancel, so on
// every edge and corner the pointer comes free, a move resizes nothing and the next click is
// the UI's.
TEST_F(ShellEndToEnd, AReleaseBeforeTheManagerTookThePointerCancelsTheResize) {
  // Presses reach the window with the manager stopped only when it grabs none of them.
  ASSERT_NO_FATAL_FAILURE(start_scene(
      true,
      (std::filesystem::path(ORVIK_TEST_DATA) / "openbox_without_client_presses.xml").string()));
  const Geometry before = geometry();
  struct Resumed {
    pid_t manager;
    ~Resumed() { kill(manager, SIGCONT); }
  } resumed{wm_.process.pid};
  struct Zone {
    const char* name;
    int x, y;
  };
  const Zone zones[] = {{"north", kWidth / 2, 3},
                        {"south", kWidth / 2, kHeight - 3},
                        {"east", kWidth - 3, kHeight / 2},
                        {"west", 3, kHeight / 2},
                        {"north-west", 3, 3},
                        {"north-east", kWidth - 3, 3},
                        {"south-east", kWidth - 3, kHeight - 3},
                        {"south-west", 3, kHeight - 3}};
  for (const Zone& zone : zones) {
    SCOPED_TRACE(zone.name);
    move_to(zone.x, zone.y);
    ASSERT_TRUE(poll_until([&] { return tovu::testing::pointer_free(display_); }));
    ASSERT_EQ(kill(wm_.process.pid, SIGSTOP), 0);
    ASSERT_EQ(xdo({"mousedown", "1"}), 0);
    std::vector<std::string> lines;
    ASSERT_TRUE(until("release ", &lines)) << "no hand-off to the window manager";
    for (const std::string& l : lines) EXPECT_NE(l.rfind("press ", 0), 0u) << l;
    ASSERT_EQ(xdo({"mouseup", "1"}), 0);
    ASSERT_EQ(kill(wm_.process.pid, SIGCONT), 0);
    // Once the manager took up the hand-off, a free pointer means it let go, not that it has
    // yet to grab.
    ASSERT_TRUE(tovu::testing::manager_caught_up(display_, kPatience));
    ASSERT_TRUE(poll_until([&] { return tovu::testing::pointer_free(display_); }))
        << "the window manager still holds the pointer";
    ASSERT_EQ(xdo({"mousemove_relative", "--", "-15", "-15"}), 0);
    move_to(kBoxX, kBoxY);
    ASSERT_EQ(xdo({"click", "1"}), 0);
    ASSERT_EQ(until("click "), std::string("click box 2"))
        << "the click went to the window manager";
    const Geometry after = geometry();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
  }
  move_to(kWidth - 3, kHeight / 2);
  Geometry wider = before;
  wider.width += 20;
  ASSERT_NO_FATAL_FAILURE(resize_by(20, 0, wider));
}

TEST_F(ShellEndToEnd, MaximiseFillsTheScreenAndRestoreReturns) {
  ASSERT_NO_FATAL_FAILURE(start_scene(true));
  key("m");
  EXPECT_TRUE(wait_geometry([](const Geometry& g) { return g.width == 1024 && g.height == 768; }));
  EXPECT_TRUE(frame_until(
      [](const FrameLine& f) { return f.maximized && f.width == 1024 && f.height == 768; }));
  key("m");
  EXPECT_TRUE(
      wait_geometry([](const Geometry& g) { return g.width == kWidth && g.height == kHeight; }));
  EXPECT_TRUE(frame_until(
      [](const FrameLine& f) { return !f.maximized && f.width == kWidth && f.height == kHeight; }));
}

}  // namespace
