#pragma once

// The real program on a desktop of its own: an Xvfb server with openbox, a scratch HOME,
// scripted stand-ins for every outside program first on PATH, and loopback HTTPS servers
// (one test CA) for every outside address. Input goes through xdotool, clicks to rectangles
// the program itself reports by accessible name (ORVIK_LAYOUT_DUMP), never guessed pixels.
// Every click, move to a window point, key and typed text waits until the program reports it
// took the input and drew the frames that follow it, so the next input meets what the user
// would see, however slow the program runs.
//
//   class MyAreaEndToEnd : public LauncherEndToEnd {};
//   TEST_F(MyAreaEndToEnd, Something) {
//     settings.steam_username = "ana";              // settings.txt before start
//     stand_in("zenity", "echo /picked/folder");     // a script body for a stand-in
//     site.http().Get("/x", ...);                    // before start(): the servers start there
//     start();                                       // window up, first layout reported
//     click("Settings");
//     ASSERT_TRUE(wait_for("Close"));
//     key("Escape");
//     expect_golden("settings");                     // tests/data/golden/e2e/settings.png
//     EXPECT_EQ(quit(), 0);
//   }
//
// Stand-ins record each call's arguments, one line per argument and a blank line after, in
// calls/<name> under the scratch folder (see calls()).

#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "build_paths.h"
#include "../../../tests/support/files.h"
#include "../../../tests/support/https_server.h"
#include "settings.h"
#include "test_support/temp_dir.h"
#include "test_support/x_session.h"
#include "ui/window/layout_dump.h"

namespace orvik::ui::testing {

using Clock = std::chrono::steady_clock;
using tovu_core::geom::Rect;

// Pixels as 0xAARRGGBB, rows top to bottom.
struct Screenshot {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> argb;
};

// The pixels of an X window (its id in decimal) as the server holds them (screenshot.cpp).
std::optional<Screenshot> grab_window(const std::string& display, const std::string& window);

// Where the server has the pointer, relative to an X window (its id in decimal), whether the
// program heard of it or not (screenshot.cpp).
std::optional<std::pair<int, int>> pointer_in_window(const std::string& display,
                                                     const std::string& window);

// False while another client holds the pointer grabbed (a window manager still moving or
// resizing): the motion it is sent goes to that client, and the window under it never hears of
// it. Tried with a grab of our own on the window (its id in decimal), let go at once.
bool pointer_free(const std::string& display, const std::string& window);

// Counts the pixels drawn into an X window (its id in decimal) from its construction on, as
// the server's damage reports give them (screenshot.cpp).
class DamageCounter {
 public:
  DamageCounter(const std::string& display, const std::string& window);
  ~DamageCounter();
  DamageCounter(const DamageCounter&) = delete;
  DamageCounter& operator=(const DamageCounter&) = delete;
  bool ok() const;
  // The pixels drawn since the last call.
  std::uint64_t take();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

inline std::optional<Screenshot> read_png(const std::filesystem::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
  png.format = PNG_FORMAT_BGRA;
  Screenshot out{png.width, png.height,
                 std::vector<std::uint32_t>(std::size_t{png.width} * png.height)};
  if (!png_image_finish_read(&png, nullptr, out.argb.data(), 0, nullptr)) return std::nullopt;
  return out;
}

inline void write_png(const std::filesystem::path& path, const Screenshot& image) {
  std::filesystem::create_directories(path.parent_path());
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_BGRA;
  png_image_write_to_file(&png, path.c_str(), 0, image.argb.data(), 0, nullptr);
}

class LauncherEndToEnd : public ::testing::Test {
 protected:
  static constexpr std::chrono::seconds kPatience{30};
  static constexpr std::chrono::seconds kLookInside{20};

  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "openbox", "xprop"}) {
      if (!test_support::on_path(tool)) {
        GTEST_SKIP() << tool << " is needed (scripts/install-deps.sh)";
      }
    }
    std::filesystem::create_directories(home());
    std::filesystem::create_directories(bin());
    std::filesystem::create_directories(scratch() / "calls");
    // Start-up asks nothing unless a test wants the move question.
    settings.stay_outside_applications = true;
    for (const char* name : {"DepotDownloader", "wine", "wineserver", "steam", "zenity"}) {
      stand_in(name, "exit 0");
    }
    stand_in("xdg-open", "exit 0");
    // The launcher's own release feed says this is the newest; Echo has no builds.
    site.http().Get("/download/latest.json", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"files":{"orvik-linux-x86_64.zip":{"version":"0.1.1","sha256":")" +
                          std::string(64, '0') + R"(","url":"https://127.0.0.1/none"}}})",
                      "application/json");
    });
    echo.http().Get("/download/latest.json", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{}", "application/json");
    });
    echo.http().Get("/echo21/latest.json", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{}", "application/json");
    });
  }

  void TearDown() override {
    program_.stop();
    end_strays();
  }
  // A copy the program started of itself (after a move or an update) is no child of the test:
  // left running when its desktop goes, it would outlive the run and burn a processor.
  void end_strays() const {
    const std::string ours = temp_.path().string() + "/";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string pid = entry.path().filename().string();
      if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
      std::error_code gone;
      const std::filesystem::path exe = std::filesystem::read_symlink(entry.path() / "exe", gone);
      if (!gone && exe.string().starts_with(ours)) ::kill(std::stoi(pid), SIGKILL);
    }
  }

  std::filesystem::path home() const { return temp_.path() / "home"; }
  std::filesystem::path bin() const { return temp_.path() / "bin"; }
  std::filesystem::path scratch() const { return temp_.path() / "scratch"; }
  std::filesystem::path data() const { return home() / ".local/share/orvik"; }
  std::filesystem::path dump_file() const { return scratch() / "layout.txt"; }

  // A stand-in program: a shell script that records its arguments, then runs `body`.
  void stand_in(const std::string& name, const std::string& body) {
    const std::filesystem::path path = bin() / name;
    orvik::testing::write_text(path,
                               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" +
                                   (scratch() / "calls" / name).string() + "\"\necho >> \"" +
                                   (scratch() / "calls" / name).string() + "\"\n" + body + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  // The calls of a stand-in so far, each its list of arguments.
  std::vector<std::vector<std::string>> calls(const std::string& name) const {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(scratch() / "calls" / name);
    std::vector<std::string> call;
    for (std::string line; std::getline(in, line);) {
      if (line.empty()) {
        out.push_back(std::move(call));
        call.clear();
      } else {
        call.push_back(line);
      }
    }
    return out;
  }

  // The environment the program starts with, beyond the scratch HOME and PATH.
  std::vector<std::pair<std::string, std::optional<std::string>>> program_env() {
    return {
        {"HOME", home().string()},
        {"XDG_DATA_HOME", std::nullopt},
        {"XDG_CONFIG_HOME", std::nullopt},
        {"PATH",
         bin().string() + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "")},
        {"QVN_DEPOTDOWNLOADER", (bin() / "DepotDownloader").string()},
        {"ORVIK_TRUST_STORE", site.ca_file().string()},
        {"ORVIK_RELEASE_SITE", "127.0.0.1:" + std::to_string(site.port())},
        {"ORVIK_ECHO_SITE", echo.url("")},
        {"ORVIK_GEODE_API", site.url("/v1")},
        {"ORVIK_GEODE_RELEASES", site.url("")},
        {"ORVIK_DEPOT_HOST", site.url("")},
        {"ORVIK_STEAM_INSTALLER", site.url("/SteamSetup.exe")},
        {"ORVIK_LAYOUT_DUMP", dump_file().string()},
        {"TOVU_REDUCED_MOTION", "1"},
    };
  }

  // Brings the desktop up (once) and starts the program; returns when its window is shown
  // and has reported its first layout.
  void start() {
    if (write_settings) {
      std::filesystem::create_directories(data());
      ASSERT_TRUE(settings.save(data()).has_value());
    }
    if (!servers_started_) {
      site.start();
      echo.start();
      servers_started_ = true;
    }
    // One desktop serves every test of the program: bringing it up is the slow part.
    Desktop& desk = desktop();
    ASSERT_FALSE(desk.display.empty()) << "Xvfb or openbox did not come up; " << desk.why;
    display_ = desk.display;
    test_support::Spawn spawn;
    spawn.argv = {ORVIK_PROGRAM};
    spawn.display = display_;
    spawn.env = program_env();
    spawn.stderr_too = true;
    program_ = test_support::Child::start(spawn);
    auto visible = [&] {
      window_ = tool_output({"xdotool", "search", "--onlyvisible", "--name", "^orvik launcher"});
      if (auto nl = window_.find('\n'); nl != std::string::npos) window_.resize(nl);
      return !window_.empty();
    };
    // A program that shows nothing for long is looked at while it still hangs: its stacks and
    // the window manager's say where the start stopped.
    std::string stuck;
    if (!poll_until(visible, std::chrono::milliseconds(20), kLookInside) && !shown()) {
      stuck = "; 20 s in, " + inside_look(desk);
      std::cerr << "the program showed no window for 20 s" << stuck << "\n";
    }
    ASSERT_TRUE(!window_.empty() || poll_until(visible))
        << "no window; the program " << (shown() ? "drew" : "did not draw")
        << " a frame; hidden windows of that name: \""
        << tool_output({"xdotool", "search", "--name", "^orvik launcher"})
        << "\"; the program said: " << program_.rest(std::chrono::milliseconds(500)) << stuck;
    ASSERT_TRUE(poll_until([&] { return shown().has_value(); })) << "no layout reported";
    xdo({"windowactivate", "--sync", window_});
    ASSERT_TRUE(settle()) << "the program keeps drawing";
  }

  // [SECTION] what the program shows

  using FrameState = window::layout_dump::FrameState;
  struct Shown {
    FrameState state;
    std::vector<window::layout_dump::NamedRect> rects;
  };
  // The last frame the program drew, as it reported it; none before the first.
  std::optional<Shown> shown() const {
    std::ifstream in(dump_file());
    std::stringstream text;
    text << in.rdbuf();
    std::optional<FrameState> state = window::layout_dump::state_from_text(text.str());
    if (!state) return std::nullopt;
    return Shown{*state, window::layout_dump::from_text(text.str())};
  }
  std::vector<window::layout_dump::NamedRect> rects() const {
    std::optional<Shown> s = shown();
    return s ? std::move(s->rects) : std::vector<window::layout_dump::NamedRect>{};
  }
  std::optional<Rect> find(std::string_view name) const {
    for (const auto& r : rects()) {
      if (r.name == name) return r.rect;
    }
    return std::nullopt;
  }
  // True once a node of that name is reported; false when the wait ran out.
  bool wait_for(std::string_view name) {
    return poll_until([&] { return find(name).has_value(); });
  }
  bool wait_gone(std::string_view name) {
    return poll_until([&] { return !find(name).has_value(); });
  }
  // Some node's name holds the text.
  bool wait_text(std::string_view part) {
    return poll_until([&] {
      return std::ranges::any_of(
          rects(), [&](const auto& r) { return r.name.find(part) != std::string::npos; });
    });
  }

  // Waits for the first drawn frame whose state passes `taken`, then until a frame after it
  // asked for no other, or two more went by (an animation that never stops). Also true once
  // the program ended.
  bool await_frames(const std::function<bool(const FrameState&)>& taken) {
    std::optional<std::uint64_t> first;
    return poll_until([&] {
      if (program_ended()) return true;
      std::optional<Shown> s = shown();
      if (!s) return false;
      if (!first) {
        if (!taken(s->state)) return false;
        first = s->state.frame;
      }
      return s->state.settled || s->state.frame >= *first + 2;
    }, std::chrono::milliseconds(5));
  }
  // Until what the window shows stays: the state the next input meets.
  bool settle() {
    return await_frames([](const FrameState&) { return true; });
  }

  bool program_ended() const {
    if (program_.pid <= 0) return true;
    std::ifstream stat("/proc/" + std::to_string(program_.pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t name_end = line.rfind(')');
    return name_end == std::string::npos || line.compare(name_end + 2, 1, "Z") == 0;
  }

  // [SECTION] input

  // xdotool with the given arguments against the test's display; its exit status, or -3 when
  // the program did not report taking the input it sends.
  int xdo(std::vector<std::string> args) {
    std::optional<std::function<bool(const FrameState&)>> taken;
    if (std::optional<Shown> before = shown()) taken = taking(args, before->state);
    std::string said;
    for (const auto& a : args) said += " " + a;
    args.insert(args.begin(), "xdotool");
    const int status = test_support::run_tool(args, display_);
    if (status != 0 || !taken) return status;
    if (!await_frames(*taken)) {
      ADD_FAILURE() << "the program did not report taking xdotool" << said;
      return -3;
    }
    return 0;
  }
  void move_to(std::string_view name) {
    for (int tries = 0;; ++tries) {
      ASSERT_TRUE(settle()) << "the program keeps drawing";
      const std::optional<Rect> r = find(name);
      ASSERT_TRUE(r) << "nothing named \"" << name << "\"";
      const auto c = r->center();
      point_at(static_cast<int>(c.x), static_cast<int>(c.y));
      if (HasFatalFailure()) return;
      // The frames drawn for the pointer may have moved the node (a hover that shows more).
      const std::optional<Rect> now = find(name);
      if (now && now->contains(c)) return;
      ASSERT_LT(tries, 3) << "\"" << name << "\" keeps moving from under the pointer";
    }
  }
  // Moves the pointer to the window point; the program has seen it there on return.
  void point_at(int x, int y) {
    const std::pair at{x, y};
    const std::optional<Shown> s = shown();
    if (s && s->state.pointer == at) return;
    // The server reports no motion to where the pointer already is, and the pointer can be
    // there unheard of: a window manager's resize ends with the window's edge under it.
    if (pointer_in_window(display_, window_) == at) {
      ASSERT_EQ(xdo({"mousemove", "--window", window_, std::to_string(x + 1), std::to_string(y)}),
                0);
    }
    ASSERT_EQ(xdo({"mousemove", "--window", window_, std::to_string(x), std::to_string(y)}), 0);
  }
  void click(std::string_view name) {
    move_to(name);
    if (HasFatalFailure()) return;
    ASSERT_EQ(xdo({"click", "1"}), 0);
  }
  // A shortcut holds its modifiers until the program took the key: one frame taking the
  // whole press and release would see the modifiers already up.
  void key(const std::string& keys) {
    std::vector<std::string> held;
    std::istringstream parts(keys);
    for (std::string part; std::getline(parts, part, '+');) held.push_back(part);
    if (keys.find(' ') != std::string::npos || held.size() < 2) {
      ASSERT_EQ(xdo({"key", "--clearmodifiers", keys}), 0);
      return;
    }
    const std::string last = held.back();
    held.pop_back();
    held.insert(held.begin(), "keydown");
    ASSERT_EQ(xdo(held), 0);
    const int took = xdo({"key", last});
    held.front() = "keyup";
    ASSERT_EQ(xdo(held), 0);
    ASSERT_EQ(took, 0);
  }
  // Into the focused field: every character is a key press it takes.
  void type(const std::string& text) { ASSERT_EQ(xdo({"type", "--delay", "20", text}), 0); }
  static std::uint64_t code_points(std::string_view utf8) {
    std::uint64_t n = 0;
    for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
  }

  // What the program reports once it took the input xdotool sends for `args`; none for
  // commands that send none or whose input may go elsewhere (a press the window manager
  // takes, a move relative to wherever the pointer is).
  std::optional<std::function<bool(const FrameState&)>> taking(
      const std::vector<std::string>& args, const FrameState& before) const {
    if (args.empty()) return std::nullopt;
    const std::string& command = args[0];
    // The words after the options.
    std::vector<std::string> words;
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--delay" || args[i] == "--repeat" || args[i] == "--window") {
        ++i;
      } else if (!args[i].starts_with("--")) {
        words.push_back(args[i]);
      }
    }
    if (command == "click") {
      // A double click may reach one frame whole: one release at least.
      return [r = before.releases](const FrameState& s) { return s.releases > r; };
    }
    if (command == "mousemove" && args.size() == 5 && args[1] == "--window" &&
        args[2] == window_) {
      const std::pair at{std::atoi(args[3].c_str()), std::atoi(args[4].c_str())};
      return [at](const FrameState& s) { return s.pointer == at; };
    }
    if (command == "key") {
      std::uint64_t keys = 0;
      for (const std::string& combo : words) {
        std::istringstream parts(combo);
        for (std::string part; std::getline(parts, part, '+');) {
          if (!is_modifier_key(part)) ++keys;
        }
      }
      return [want = before.keys + keys](const FrameState& s) { return s.keys >= want; };
    }
    if (command == "type") {
      std::uint64_t keys = 0;
      for (const std::string& w : words) keys += code_points(w);
      return [want = before.keys + keys](const FrameState& s) { return s.keys >= want; };
    }
    return std::nullopt;
  }
  static bool is_modifier_key(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* m : {"ctrl", "control", "shift", "alt", "super", "meta", "hyper"}) {
      if (name.starts_with(m)) return true;
    }
    return false;
  }

  // [SECTION] the window

  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Geometry geometry() {
    Geometry g;
    std::istringstream out(tool_output({"xdotool", "getwindowgeometry", "--shell", window_}));
    for (std::string line; std::getline(out, line);) {
      auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string k = line.substr(0, eq);
      const int v = std::atoi(line.c_str() + eq + 1);
      if (k == "X") g.x = v;
      if (k == "Y") g.y = v;
      if (k == "WIDTH") g.width = v;
      if (k == "HEIGHT") g.height = v;
    }
    return g;
  }
  bool wait_geometry(const std::function<bool(const Geometry&)>& ok) {
    return poll_until([&] { return ok(geometry()); });
  }

  std::optional<Screenshot> screenshot() { return grab_window(display_, window_); }

  // Compares the window with tests/data/golden/e2e/<name>.png once what it shows has
  // settled. A mismatch writes the new picture and a difference picture beside the test
  // program, in golden-failures/.
  void expect_golden(const std::string& name) {
    const std::filesystem::path golden =
        std::filesystem::path(ORVIK_TEST_DATA) / "golden" / "e2e" / (name + ".png");
    std::optional<Screenshot> expected = read_png(golden);
    EXPECT_TRUE(settle()) << "the program keeps drawing";
    std::optional<Screenshot> got;
    // The picture may still be on its way: the same bytes twice in a row is a settled one.
    poll_until([&] {
      std::optional<Screenshot> now = screenshot();
      bool same = now && got && now->argb == got->argb;
      got = std::move(now);
      return same && (!expected || matches(*got, *expected));
    });
    ASSERT_TRUE(got) << "no screenshot";
    if (expected && matches(*got, *expected)) return;
    std::error_code ec;
    const std::filesystem::path out =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "golden-failures";
    write_png(out / (name + ".png"), *got);
    if (expected && expected->width == got->width && expected->height == got->height) {
      Screenshot diff = *got;
      for (std::size_t i = 0; i < diff.argb.size(); ++i) {
        diff.argb[i] = got->argb[i] == expected->argb[i] ? 0xFF000000u : 0xFFFF0000u;
      }
      write_png(out / (name + "-diff.png"), diff);
    }
    ADD_FAILURE() << "the window differs from " << golden << "; see " << out;
  }

  // Asks the window to close with its own button; the exit status.
  int quit() {
    click("Close");
    std::optional<int> status = program_.wait_exit_for(kPatience);
    return status.value_or(-2);
  }

  // Runs `done` until it holds or the patience ran out, looking again every `every`.
  static bool poll_until(const std::function<bool()>& done,
                         std::chrono::milliseconds every = std::chrono::milliseconds(20),
                         std::chrono::milliseconds patience = kPatience) {
    const auto until = Clock::now() + patience;
    for (;;) {
      if (done()) return true;
      if (Clock::now() >= until) return false;
      std::this_thread::sleep_for(every);
    }
  }

  std::string tool_output(const std::vector<std::string>& argv) {
    test_support::Child c = test_support::Child::start(argv, display_);
    std::string out = c.rest(kPatience);
    c.stop();
    return out;
  }

  // Waits until nothing was drawn for half a second; the pixels drawn until then.
  static std::uint64_t wait_quiet(DamageCounter& damage) {
    std::uint64_t drawn = 0;
    auto quiet_since = Clock::now();
    poll_until([&] {
      if (std::uint64_t now = damage.take(); now > 0) {
        drawn += now;
        quiet_since = Clock::now();
      }
      return Clock::now() - quiet_since >= std::chrono::milliseconds(500);
    });
    return drawn;
  }

  static bool matches(const Screenshot& a, const Screenshot& b) {
    return a.width == b.width && a.height == b.height && a.argb == b.argb;
  }

  // The threads of the program and of openbox as gdb finds them, and what the server holds.
  template <class Desk>
  std::string inside_look(const Desk& desk) {
    std::string out;
    if (test_support::on_path("gdb")) {
      for (const auto& [who, pid] : {std::pair{"the program", program_.pid},
                                     std::pair{"openbox", desk.wm.process.pid}}) {
        out += std::string(who) + "'s stacks:\n" +
               tool_output({"gdb", "-p", std::to_string(pid), "-batch", "-nx", "-ex",
                            "thread apply all bt 30"});
      }
    }
    out += "root properties:\n" + tool_output({"xprop", "-root"});
    out += "windows:\n" + tool_output({"xwininfo", "-root", "-tree"});
    return out;
  }

  Settings settings;
  bool write_settings = true;
  orvik::testing::HttpsServer site;  // the launcher's site, Geode, the code host, Steam
  orvik::testing::HttpsServer echo;  // Echo's site
  test_support::Child program_;
  std::string window_;
  std::string display_;

 private:
  struct Desktop {
    std::unique_ptr<test_support::Xvfb> xvfb;
    test_support::WindowManager wm;
    std::string display;
    std::string why;  // what went wrong on each try when no desktop came up

    // A server can report itself ready and still turn openbox away (seen once in hundreds of
    // runs on a loaded machine), or openbox can stall in its start: a fresh server on another
    // number then comes up.
    Desktop() {
      for (int attempt = 0; attempt < 3 && display.empty(); ++attempt) {
        wm.stop();  // before its server goes
        xvfb = std::make_unique<test_support::Xvfb>("1280x800x24");
        if (xvfb->display.empty()) {
          why += "no Xvfb; ";
          continue;
        }
        if (wm.start(xvfb->display, kPatience)) {
          display = xvfb->display;
        } else {
          why += "on " + xvfb->display + " openbox said: " + wm.said + "; ";
        }
      }
    }
  };
  static Desktop& desktop() {
    static Desktop desk;
    return desk;
  }

  test_support::TempDir temp_;
  bool servers_started_ = false;
};

}  // namespace orvik::ui::testing
