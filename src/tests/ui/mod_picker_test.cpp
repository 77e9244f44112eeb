#include "ui/mod_picker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>

#include "test_support/temp_dir.h"
#include "tovu_ui/context.h"
#include "ui/theme.h"

namespace orvik::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sets HOME for one test and puts the old value back.
class HomeFor {
 public:
  explicit HomeFor(const char* home) {
    if (const char* old = std::getenv("HOME")) saved_ = old;
    if (home) {
      ::setenv("HOME", home, 1);
    } else {
      ::unsetenv("HOME");
    }
  }
  ~HomeFor() {
    if (saved_) {
      ::setenv("HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

 private:
  std::optional<std::string> saved_;
};

// A scratch HOME, a game folder and a stand-in dialog program that logs its arguments, stays
// open until the test closes it, then answers as told.
struct Scene {
  test_support::TempDir dir;
  fs::path home = dir / "home";
  fs::path game = dir / "game";
  fs::path program = dir / "zenity";
  HomeFor home_env{home.c_str()};
  std::mutex mutex;
  std::condition_variable woken;
  int wakes = 0;
  platform::Waker waker{[this] {
    std::lock_guard lock(mutex);
    ++wakes;
    woken.notify_all();
  }};
  tovu_ui::Context ctx = tovu_ui::Context::with_theme(theme::orvik_theme());
  int ms = 0;

  explicit Scene(std::string_view answer = "echo /picked/mod.geode") {
    fs::create_directories(home);
    fs::create_directories(game);
    {
      std::ofstream s(program);
      s << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << (dir / "args").native() << "'\n"
        << "while [ ! -e '" << (dir / "close").native() << "' ]; do sleep 0.01; done\n"
        << answer << "\n";
    }
    fs::permissions(program, fs::perms::owner_all);
  }

  instances::Instance instance(std::string_view name) const {
    instances::InstanceConfig config{.version = gd::GdVersion::from_str("2.2").value(),
                                     .game_folder = game,
                                     .platform = gd::GdPlatform::Windows,
                                     .linked = false};
    return instances::Instance{InstanceName::from_str(name).value(), config,
                               dir / "instances" / name};
  }

  // Lets the dialog answer and waits until its job has woken the window.
  void close_dialog(int wakes_before = 0) {
    std::ofstream(dir / "close").put('x');
    std::unique_lock lock(mutex);
    ASSERT_TRUE(woken.wait_for(lock, 10s, [&] { return wakes > wakes_before; }));
  }

  // One frame of one or two passes, polling the picker in each as the window does. `between`
  // runs after the first pass of a two-pass frame.
  std::vector<std::vector<app::Action>> frame(ModPicker& picker, app::Activity& activity,
                                              bool two_passes = false,
                                              const std::function<void()>& between = {}) {
    std::vector<std::vector<app::Action>> queued;
    const tovu_ui::FrameInput input{std::chrono::milliseconds(ms += 10),
                                    tovu_core::geom::Rect::from_xywh(0, 0, 400, 300),
                                    1,
                                    {}};
    for (int pass = 0;; ++pass) {
      tovu_ui::ui::Ui root = ctx.begin_pass(input);
      if (two_passes && pass == 0) root.request_discard();
      queued.emplace_back();
      picker.poll(root, activity, queued.back());
      if (ctx.end_pass()) return queued;
      if (between) between();
    }
  }

  std::string args() const { return read(dir / "args"); }
};

// How many actions each pass of a frame queued.
std::vector<std::size_t> counts(const std::vector<std::vector<app::Action>>& passes) {
  std::vector<std::size_t> out;
  for (const auto& p : passes) out.push_back(p.size());
  return out;
}
using Counts = std::vector<std::size_t>;

TEST(ModPicker, AFinishedPickBecomesAnAddFileForTheInstanceItWasOpenedFor) {
  Scene s;
  ModPicker picker(s.program);
  app::Activity activity;
  EXPECT_TRUE(picker.is_idle());
  picker.open(s.instance("First"), s.waker);
  EXPECT_FALSE(picker.is_idle());
  // A second press while the dialog is open changes nothing.
  picker.open(s.instance("Second"), s.waker);
  EXPECT_EQ(counts(s.frame(picker, activity)), Counts{0});

  s.close_dialog();
  auto queued = s.frame(picker, activity);
  ASSERT_EQ(queued.size(), 1u);
  ASSERT_EQ(queued[0].size(), 1u);
  const auto& change = std::get<app::Action::ChangeMods>(queued[0][0].value);
  EXPECT_EQ(change.name.as_str(), "First");
  EXPECT_EQ(std::get<app::mods::ModChange::AddFile>(change.change.value).path,
            fs::path("/picked/mod.geode"));
  EXPECT_TRUE(picker.is_idle());
  EXPECT_TRUE(activity.notices.empty());
  // One dialog was shown.
  EXPECT_EQ(s.args(), "--file-selection\n--title=Pick a mod DLL\n--filename=" + s.home.native() +
                          "/\n--file-filter=DLL mods | *.dll *.DLL\n");
  EXPECT_EQ(counts(s.frame(picker, activity)), Counts{0});
}

TEST(ModPicker, GeodeGamesPickGeodeModsAndDownloadsComesFirst) {
  Scene s;
  std::ofstream(s.game / "Geode.dll").put('x');
  fs::create_directories(s.home / "Downloads");
  ModPicker picker(s.program);
  app::Activity activity;
  picker.open(s.instance("Modded"), s.waker);
  s.close_dialog();
  EXPECT_EQ(s.frame(picker, activity)[0].size(), 1u);
  EXPECT_EQ(s.args(), "--file-selection\n--title=Pick a Geode mod\n--filename=" +
                          (s.home / "Downloads").native() +
                          "/\n--file-filter=Geode mods | *.geode *.GEODE\n");
}

TEST(ModPicker, CancelQueuesNothingAndAFailedDialogSaysWhy) {
  {
    Scene s("exit 1");
    ModPicker picker(s.program);
    app::Activity activity;
    picker.open(s.instance("A"), s.waker);
    s.close_dialog();
    EXPECT_EQ(counts(s.frame(picker, activity)), Counts{0});
    EXPECT_TRUE(picker.is_idle());
    EXPECT_TRUE(activity.notices.empty());
  }
  Scene s;
  ModPicker picker(s.dir / "no-such-dialog");
  app::Activity activity;
  picker.open(s.instance("A"), s.waker);
  {
    std::unique_lock lock(s.mutex);
    ASSERT_TRUE(s.woken.wait_for(lock, 10s, [&] { return s.wakes > 0; }));
  }
  EXPECT_EQ(counts(s.frame(picker, activity)), Counts{0});
  EXPECT_EQ(activity.notices, std::vector<app::Notice>{app::Notice::failure(
                                  "Couldn't add a mod: can't open a dialog without zenity")});
  EXPECT_TRUE(picker.is_idle());
}

// The actions of a second pass are dropped when the first pass applied some: a pick taken
// there was lost. It waits for the next frame's first pass instead.
TEST(ModPicker, APickThatFinishesBetweenPassesWaitsForTheNextFrame) {
  Scene s;
  ModPicker picker(s.program);
  app::Activity activity;
  picker.open(s.instance("A"), s.waker);
  EXPECT_EQ(counts(s.frame(picker, activity, true, [&] { s.close_dialog(); })), (Counts{0, 0}));
  EXPECT_FALSE(picker.is_idle());
  EXPECT_EQ(counts(s.frame(picker, activity, true)), (Counts{1, 0}));
  EXPECT_TRUE(picker.is_idle());
}

TEST(ModPicker, StartsInHomeWithoutDownloadsAndAnywhereWithoutHome) {
  for (const char* home : {"home", "", static_cast<const char*>(nullptr)}) {
    Scene s;
    const std::string home_path = home && *home ? (s.dir / home).native() : std::string();
    HomeFor env(home ? home_path.c_str() : nullptr);
    ModPicker picker(s.program);
    app::Activity activity;
    picker.open(s.instance("A"), s.waker);
    s.close_dialog();
    s.frame(picker, activity);
    // Without a home the dialog program gets no start folder of the launcher's choosing.
    const std::string expected = home && *home ? home_path + "/" : "/";
    EXPECT_NE(s.args().find("--filename=" + expected + "\n"), std::string::npos)
        << (home ? home : "unset") << ": " << s.args();
  }
}

}  // namespace
}  // namespace orvik::ui
