#include "app/play/coordinator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../../platform/stand_in.h"
#include "../../support/files.h"
#include "../frame_harness.h"
#include "app/saves.h"
#include "fs/files.h"
#include "instances/instance_store.h"
#include "launch/wine/distribution.h"
#include "platform/host/processes.h"
#include "test_support/alloc_counter.h"

namespace orvik::app {
namespace {

namespace fs = std::filesystem;
namespace disk = orvik::fs;
using namespace std::chrono_literals;
using launch::wine::SetupStep;
using test::FrameHarness;
using test::FrameResult;
using test::make_instance;
using test::make_main_save;
using test::name;
using test::version;
using R = LaunchReadiness;

constexpr gd::GdPlatform kMac = gd::GdPlatform::MacOs;
constexpr gd::GdPlatform kWindows = gd::GdPlatform::Windows;

// A Windows executable whose one section is named ".bind" (Steam's DRM wrapper) or ".text".
std::string executable(bool steam_drm) {
  std::string bytes(512, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[60] = 64;  // the PE header's offset
  bytes.replace(64, 4, std::string("PE\0\0", 4));
  bytes[70] = 1;  // one section, no optional header: the table starts at 88
  bytes.replace(88, 5, steam_drm ? ".bind" : ".text");
  return bytes;
}

// Replaced, not rewritten: a new file, as a download or an update leaves it.
void write_executable(const fs::path& game, bool steam_drm) {
  testing::write_text(game / "GeometryDash.exe.new", executable(steam_drm));
  fs::rename(game / "GeometryDash.exe.new", game / "GeometryDash.exe");
}

// The clocks of the play session: the steady one moves only when a test moves it; the wall
// clock runs a second behind, so a file written right after a start (whose time the system
// takes from a coarser clock) never counts as older than the start.
struct TestClock {
  std::shared_ptr<std::atomic<std::int64_t>> ms = std::make_shared<std::atomic<std::int64_t>>(0);

  PlayClock clock() const {
    return PlayClock{
        .steady =
            [ms = ms] {
              return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms->load()));
            },
        .wall = [] { return std::chrono::system_clock::now() - 1s; }};
  }
  void advance(std::chrono::milliseconds by) { *ms += by.count(); }
};

// A Wine setup that reports one step and then waits until the test lets it end.
struct HeldSetup {
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
  };
  std::shared_ptr<State> state = std::make_shared<State>();

  SetupWork work(SetupStep step) const {
    return [state = state, step](const fs::path&, const fs::path&,
                                 const launch::wine::StepCallback& on_step,
                                 const launch::wine::BytesCallback&) -> SetupResult {
      on_step(step);
      std::unique_lock lock(state->mutex);
      state->changed.wait(lock, [&] { return state->released; });
      return {};
    };
  }
  void release() const {
    std::lock_guard lock(state->mutex);
    state->released = true;
    state->changed.notify_all();
  }
  ~HeldSetup() { release(); }
};

// A home with whatever the routes need, built before the App starts.
class PlayWorld {
 public:
  PlayWorld() {
    // A Wine archive is configured, so only the launcher's own Wine counts: never the system's.
    h.options.wine.sources.wine_archive =
        launch::wine::WineArchive{"https://127.0.0.1:1/wine.tar.xz", std::string(64, '0')};
    h.options.wine.steam_running = [running = wine_steam_running] { return running->load(); };
    h.options.steam_running = [steam = steam] {
      std::lock_guard lock(steam->mutex);
      return steam->answer;
    };
    h.options.play_clock = clock.clock();
  }

  fs::path steam_folder() const { return h.home() / ".local/share/Steam"; }
  fs::path proton() const { return steam_folder() / "steamapps/common/Proton - Experimental"; }
  fs::path instance_folder(std::string_view instance) const {
    return h.data() / "instances" / std::string(instance);
  }
  fs::path game(std::string_view instance) const { return instance_folder(instance) / "game"; }
  fs::path prefix_save(std::string_view instance) const {
    return instance_folder(instance) / "proton/pfx/drive_c/users/steamuser/AppData/Local" /
           "GeometryDash";
  }

  // Steam for Linux with a Proton whose script stands in for the game: it notes how it was
  // run, runs on while the game folder holds a file "hold", and writes a crash log when it
  // holds a file "crash".
  void add_proton() {
    fs::create_directories(proton());
    testing::write_script(proton() / "proton",
                          "echo \"$1 $2 $STEAM_COMPAT_DATA_PATH\" > ran.txt\n"
                          "while [ -f hold ]; do sleep 0.02; done\n"
                          "if [ -f crash ]; then mkdir -p crashlogs && echo boom > "
                          "crashlogs/crash.txt; fi\n");
  }

  // The launcher's Wine with Steam for Windows installed in its prefix and signed in.
  testing::WineStandIn add_wine() {
    fs::path prefix = h.data() / "wine";
    testing::write_text(prefix / "drive_c/Program Files (x86)/Steam/steam.exe", "");
    fs::create_directories(prefix / "drive_c/users/steamuser");
    testing::WineScript script;
    script.reg_query = "    ActiveUser    REG_DWORD    0x7\n";
    fs::path wine = h.data() / "tools" / launch::wine::kWineFolder / launch::wine::kWineExecutable;
    return testing::write_wine_stand_in(wine.parent_path().parent_path(), script);
  }

  void windows_instance(std::string_view instance, bool steam_drm = false) {
    make_instance(h, instance, "2.206", kWindows);
    write_executable(game(instance), steam_drm);
  }

  const instances::Instance& instance(std::string_view n) { return *h.app().library.find(name(n)); }
  LaunchReadiness readiness(std::string_view n) { return launch_readiness(h.app(), instance(n)); }

  // Waits for the followed game's watcher to report its end.
  void wait_for_exit() {
    for (;;) {
      int seen = h.wakes.count();
      ASSERT_TRUE(h.app().play.game.has_value());
      if (h.app().play.game->exited->load()) return;
      ASSERT_TRUE(h.wakes.wait_for(seen + 1)) << "the game never ended";
    }
  }

  void set_steam(std::expected<bool, std::error_code> answer) {
    std::lock_guard lock(steam->mutex);
    steam->answer = answer;
  }

  bool logged(std::string_view line) {
    const auto& log = h.app().activity.log;
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // Where a log line starting with `start` stands, counted from the oldest; -1 when none.
  int log_index(std::string_view start) {
    const auto& log = h.app().activity.log;
    for (std::size_t i = 0; i < log.size(); ++i) {
      if (log[i].starts_with(start)) return static_cast<int>(i);
    }
    return -1;
  }

  struct SteamAnswer {
    std::mutex mutex;
    std::expected<bool, std::error_code> answer = true;
  };
  FrameHarness h;
  TestClock clock;
  std::shared_ptr<std::atomic<bool>> wine_steam_running = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<SteamAnswer> steam = std::make_shared<SteamAnswer>();
};

// Waits until the held setup has reported its step.
void wait_for_step(FrameHarness& h, SetupStep step) {
  for (;;) {
    int seen = h.wakes.count();
    std::optional<WineProgress> progress = h.app().wine.progress();
    ASSERT_TRUE(progress.has_value());
    if (progress->step == step) return;
    ASSERT_TRUE(h.wakes.wait_for(seen + 1));
  }
}

Action play(std::string_view instance) {
  return Action{Action::Play{name(instance)}};
}

// ---- Readiness ----

TEST(LaunchReadinessTest, ByPlatformRouteAndExecutable) {
  enum World { NoWine, SettingUp, WineReady, ProtonFound };
  enum Exe { Missing, Plain, Drm };
  struct Case {
    std::string label;
    gd::GdPlatform platform;
    std::string_view version;
    World world;
    Exe exe;
    LaunchReadiness expected;
  };
  const Case cases[] = {
      {"macOS before 2.2", kMac, "2.113", WineReady, Missing,
       R{R::Blocked{LaunchBlocker::EncryptedMacBuild}}},
      {"macOS 2.2", kMac, "2.2", ProtonFound, Missing, R{R::Blocked{LaunchBlocker::NeedsMac}}},
      {"Windows, no Wine", kWindows, "2.2", NoWine, Drm, R{R::NeedsWine{}}},
      {"Windows, setting up", kWindows, "2.2", SettingUp, Plain,
       R{R::SettingUpWine{SetupStep::DownloadingSteam}}},
      {"Windows, Wine", kWindows, "2.2", WineReady, Plain, R{R::Ready{LaunchRoute::Wine}}},
      {"Windows, Wine, DRM", kWindows, "2.2", WineReady, Drm,
       R{R::Ready{LaunchRoute::WineThroughSteam}}},
      {"Windows, Wine, no executable", kWindows, "2.2", WineReady, Missing,
       R{R::Ready{LaunchRoute::Wine}}},
      {"Windows, Proton", kWindows, "2.2", ProtonFound, Plain, R{R::Ready{LaunchRoute::Proton}}},
      {"Windows, Proton, DRM", kWindows, "2.2", ProtonFound, Drm,
       R{R::Blocked{LaunchBlocker::SteamDrm}}},
      {"Windows, Proton, no executable", kWindows, "2.2", ProtonFound, Missing,
       R{R::Ready{LaunchRoute::Proton}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PlayWorld w;
    HeldSetup setup;
    if (c.world == ProtonFound) w.add_proton();
    if (c.world == WineReady || c.world == ProtonFound) w.add_wine();
    if (c.world == SettingUp) w.h.options.wine.setup = setup.work(SetupStep::DownloadingSteam);
    make_instance(w.h, "I", c.version, c.platform);
    if (c.exe != Missing) write_executable(w.game("I"), c.exe == Drm);
    if (c.world == SettingUp) {
      ASSERT_EQ(w.h.app().wine.start_setup(w.h.app().activity), std::nullopt);
      wait_for_step(w.h, SetupStep::DownloadingSteam);
    }
    EXPECT_EQ(w.readiness("I"), c.expected);
  }
}

TEST(LaunchReadinessTest, BlockerTexts) {
  EXPECT_EQ(launch_blocker_message(LaunchBlocker::EncryptedMacBuild, version("2.113")),
            "Pre-2.2 mac builds are encrypted. Use a Windows instance of 2.113");
  EXPECT_EQ(launch_blocker_message(LaunchBlocker::NeedsMac, version("2.2")),
            "Mac builds don't run on Linux");
  EXPECT_EQ(launch_blocker_message(LaunchBlocker::SteamDrm, version("2.206")),
            "2.206 has Steam DRM, so it runs from Steam's install");
}

TEST(LaunchReadinessTest, AChangedExecutableOrWineInstallShowsInTheNextFrame) {
  PlayWorld w;
  w.windows_instance("I");
  EXPECT_EQ(w.readiness("I"), R{R::NeedsWine{}});
  w.add_wine();
  w.h.frame();
  EXPECT_EQ(w.readiness("I"), R{R::Ready{LaunchRoute::Wine}});
  write_executable(w.game("I"), true);
  EXPECT_EQ(w.readiness("I"), R{R::Ready{LaunchRoute::WineThroughSteam}});
  // Rewritten in place, same size: the change time still moves.
  testing::write_text(w.game("I") / "GeometryDash.exe", executable(false));
  EXPECT_EQ(w.readiness("I"), R{R::Ready{LaunchRoute::Wine}});
  fs::remove(w.game("I") / "GeometryDash.exe");
  EXPECT_EQ(w.readiness("I"), R{R::Ready{LaunchRoute::Wine}});
  fs::remove(w.h.data() / "wine/drive_c/Program Files (x86)/Steam/steam.exe");
  w.h.frame();
  EXPECT_EQ(w.readiness("I"), R{R::NeedsWine{}});
}

TEST(LaunchReadinessTest, AllocatesNothingOnceWarm) {
  PlayWorld w;
  // The count is the whole program's: the running-games watcher lists once and then waits.
  w.h.options.running_games_interval = std::chrono::hours(1);
  w.add_wine();
  w.windows_instance("Plain");
  w.windows_instance("Drm", true);
  make_instance(w.h, "Mac", "2.2", kMac);
  App& app = w.h.app();
  std::vector<const instances::Instance*> shown;
  for (std::string_view n : {"Plain", "Drm", "Mac"}) shown.push_back(&w.instance(n));
  for (const instances::Instance* i : shown) launch_readiness(app, *i);
  // The frame's first Windows instance looks at the Wine install; the rest of the frame
  // allocates nothing, fresh executables (read again each time) included.
  w.h.frame();
  launch_readiness(app, *shown[0]);
  test_support::AllocationCounter allocations;
  for (int pass = 0; pass < 3; ++pass) {
    for (const instances::Instance* i : shown) launch_readiness(app, *i);
  }
  EXPECT_EQ(allocations.count(), 0u);
}

// ---- The Play action ----

TEST(PlayTest, ReadinessDecidesWhatPlayDoes) {
  PlayWorld w;
  HeldSetup setup;
  w.h.options.wine.setup = setup.work(SetupStep::DownloadingSteam);
  w.windows_instance("Win");
  make_instance(w.h, "Old", "2.113", kMac);
  make_instance(w.h, "New", "2.2", kMac);
  FrameResult blocked = w.h.frame({play("Old"), play("New"), play("Nobody")});
  EXPECT_EQ(blocked.toasts,
            (std::vector{Notice::failure(
                             "Pre-2.2 mac builds are encrypted. Use a Windows instance of 2.113"),
                         Notice::failure("Mac builds don't run on Linux"),
                         Notice::failure("There is no instance called \"Nobody\"")}));

  // Without Wine, Play sets it up; pressed during the third step it says how far it is.
  EXPECT_TRUE(w.h.frame({play("Win")}).toasts.empty());
  EXPECT_TRUE(w.logged("Setting up Wine and Steam for Windows"));
  wait_for_step(w.h, SetupStep::DownloadingSteam);
  EXPECT_EQ(w.h.frame({play("Win")}).toasts, std::vector{Notice{"Downloading Steam for Windows…"}});
  EXPECT_FALSE(w.h.app().play.game.has_value());
}

TEST(PlayTest, ThroughProtonBackedUpStartedAndFollowedToItsEnd) {
  PlayWorld w;
  w.add_proton();
  w.windows_instance("I");
  testing::write_text(w.prefix_save("I") / "CCGameManager.dat", "prefix save");
  // The game runs until the second Play has been pressed.
  testing::write_text(w.game("I") / "hold", "");

  EXPECT_TRUE(w.h.frame({play("I")}).toasts.empty());
  int backed_up = w.log_index("Backed up the save to " +
                              (w.h.data() / "save-backups/auto/instances/I/").string());
  int starting = w.log_index("Starting \"I\" (Geometry Dash 2.206) with Proton - Experimental");
  ASSERT_GE(backed_up, 0);
  EXPECT_GT(starting, backed_up);
  ASSERT_TRUE(w.h.app().play.game.has_value());
  EXPECT_FALSE(w.h.app().play.game->wine);
  EXPECT_FALSE(w.h.app().play.game->save_swapped);
  // A second Play while it is followed names the game that runs.
  EXPECT_EQ(w.h.frame({play("I")}).toasts, std::vector{Notice::failure("\"I\" is open")});

  fs::remove(w.game("I") / "hold");
  w.wait_for_exit();
  EXPECT_EQ(testing::contents(w.game("I") / "ran.txt"),
            "run ./GeometryDash.exe " + (w.instance_folder("I") / "proton").string() + "\n");
  w.clock.advance(3s);
  w.set_steam(false);
  EXPECT_EQ(w.h.frame().toasts,
            std::vector{Notice::failure("I closed within seconds. Steam isn't running")});
  EXPECT_FALSE(w.h.app().play.game.has_value());

  // A crash log written during the run is what is reported.
  testing::write_text(w.game("I") / "crash", "");
  EXPECT_TRUE(w.h.frame({play("I")}).toasts.empty());
  w.wait_for_exit();
  EXPECT_EQ(w.h.frame().toasts,
            std::vector{Notice::failure("I crashed. Its crash log is " +
                                        (w.game("I") / "crashlogs/crash.txt").string())});

  // Long enough: the plain line.
  // (The old log goes too: this clock runs a second behind.)
  fs::remove(w.game("I") / "crash");
  fs::remove_all(w.game("I") / "crashlogs");
  EXPECT_TRUE(w.h.frame({play("I")}).toasts.empty());
  w.wait_for_exit();
  w.clock.advance(8s);
  EXPECT_TRUE(w.h.frame().toasts.empty());
  EXPECT_EQ(w.h.app().activity.log.back(), "\"I\" closed");
}

TEST(PlayTest, WithWineTheHintIsAboutSteamForWindows) {
  PlayWorld w;
  testing::WineStandIn wine = w.add_wine();
  w.windows_instance("I");
  EXPECT_EQ(w.readiness("I"), R{R::Ready{LaunchRoute::Wine}});
  EXPECT_TRUE(w.h.frame({play("I")}).toasts.empty());
  EXPECT_TRUE(w.logged("Starting \"I\" (Geometry Dash 2.206) with Wine"));
  ASSERT_TRUE(w.h.app().play.game.has_value());
  EXPECT_TRUE(w.h.app().play.game->wine);
  w.wait_for_exit();
  EXPECT_EQ(w.h.frame().toasts,
            std::vector{Notice::failure("I closed within seconds. Is Steam signed in?")});

  EXPECT_TRUE(w.h.frame({play("I")}).toasts.empty());
  w.wait_for_exit();
  *w.wine_steam_running = false;
  EXPECT_EQ(
      w.h.frame().toasts,
      std::vector{Notice::failure("I closed within seconds. Steam for Windows isn't running")});
}

// The end of a followed game, reported by its run time, route and Steam's state.
TEST(PlayTest, WhatAnEndedGameReports) {
  enum Steam { Running, NotRunning, Unreadable };
  struct Case {
    std::string label;
    bool wine;
    bool wine_steam;
    Steam steam;
    std::chrono::milliseconds ran;
    std::optional<std::string> notice;  // else the log line
  };
  const Case cases[] = {
      {"Wine, Steam for Windows up", true, true, Running, 3s,
       "I closed within seconds. Is Steam signed in?"},
      {"Wine, Steam for Windows down", true, false, Running, 7999ms,
       "I closed within seconds. Steam for Windows isn't running"},
      {"Wine, long enough", true, false, NotRunning, 8s, std::nullopt},
      {"Steam unreadable", false, true, Unreadable, 0s,
       "I closed within seconds. Is Steam running?"},
      {"Steam down", false, true, NotRunning, 5s, "I closed within seconds. Steam isn't running"},
      {"Steam up", false, false, Running, 1s, std::nullopt},
      {"Steam down, long enough", false, false, NotRunning, 60s, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PlayWorld w;
    make_instance(w.h, "I", "2.2", kWindows);
    *w.wine_steam_running = c.wine_steam;
    if (c.steam == Unreadable) {
      w.set_steam(std::unexpected(std::make_error_code(std::errc::permission_denied)));
    } else {
      w.set_steam(c.steam == Running);
    }
    App& app = w.h.app();
    test::record_game(app, "I");
    app.play.game->wine = c.wine;
    app.play.game->game_folder = w.game("I");
    app.play.game->started = w.clock.clock().steady();
    app.play.game->started_wall = w.clock.clock().wall();
    // An old crash log doesn't count.
    testing::write_text(w.game("I") / "crashlogs/old.txt", "old");
    fs::last_write_time(w.game("I") / "crashlogs/old.txt", fs::file_time_type::clock::now() - 1h);
    w.clock.advance(c.ran);
    std::const_pointer_cast<std::atomic<bool>>(app.play.game->exited)->store(true);
    FrameResult frame = w.h.frame();
    EXPECT_FALSE(app.play.game.has_value());
    if (c.notice) {
      EXPECT_EQ(frame.toasts, std::vector{Notice::failure(*c.notice)});
    } else {
      EXPECT_TRUE(frame.toasts.empty());
      EXPECT_EQ(app.activity.log.back(), "\"I\" closed");
    }
  }
}

TEST(PlayTest, AFailedBackupStopsBeforeAnythingIsStarted) {
  PlayWorld w;
  w.add_proton();
  w.windows_instance("I");
  make_main_save(w.h, "usual");
  make_instance(w.h, "Own", "2.2", kMac);
  testing::write_text(w.prefix_save("I") / "CCGameManager.dat", "prefix save");
  testing::write_text(w.instance_folder("Own") / "save/CCGameManager.dat", "own");
  int steam_asked = 0;
  w.h.options.steam_running = [&] {
    ++steam_asked;
    return std::expected<bool, std::error_code>(true);
  };
  App& app = w.h.app();
  // Every change inside the backups folder fails, as on a full disk.
  disk::ScopedFileHook full(disk::FileHook{
      .before =
          [folder = (w.h.data() / "save-backups").string() + "/"](disk::FileOp, const fs::path& p) {
            return p.string().starts_with(folder)
                       ? std::make_error_code(std::errc::no_space_on_device)
                       : std::error_code();
          },
      .after = {}});

  FrameResult frame = w.h.frame({play("I")});
  ASSERT_EQ(frame.toasts.size(), 1u);
  EXPECT_TRUE(frame.toasts[0].text.starts_with("Didn't start, couldn't back up the save in " +
                                               w.prefix_save("I").string() + ": "))
      << frame.toasts[0].text;
  EXPECT_FALSE(fs::exists(w.game("I") / "ran.txt"));
  EXPECT_FALSE(app.play.game.has_value());

  // The native route: neither Steam nor the save swap is touched.
  std::optional<Notice> native = play::start_ready(app, w.instance("Own"), LaunchRoute::Native);
  ASSERT_TRUE(native.has_value());
  EXPECT_TRUE(native->text.starts_with("Didn't start, couldn't back up the save in "))
      << native->text;
  EXPECT_EQ(steam_asked, 0);
  EXPECT_FALSE(fs::exists(w.h.data() / "save-swap.lock"));
  EXPECT_EQ(testing::contents(w.instance_folder("Own") / "save/CCGameManager.dat"), "own");
}

// ---- A copy started outside the launcher ----

// GeometryDash.exe under Wine as /proc shows it: Wine's loader as its executable, the game named
// by a Z: path, the prefix in its environment.
// The game's executable in a folder as Wine names it: a Z: path.
std::string z_path(const fs::path& game) {
  std::string windows_path = "Z:" + (game / "GeometryDash.exe").string();
  std::replace(windows_path.begin(), windows_path.end(), '/', '\\');
  return windows_path;
}

platform::host::ProcessInfo wine_game(const fs::path& game, const std::string& prefix) {
  return platform::host::ProcessInfo{.executable = "/usr/lib/wine/wine64",
                                     .args = {z_path(game)},
                                     .cwd = "/",
                                     .environment_read = true,
                                     .wine_prefix = prefix};
}

// The program's own lists, as AppOptions() makes them, pointed at a process folder of the
// test's. False when the program reads the processes some other way.
bool point_shipped_lists_at(AppOptions& shipped, const fs::path& proc) {
  play::GameDirsList* watched = shipped.game_dirs.target<play::GameDirsList>();
  play::ProcessList* list = shipped.processes.target<play::ProcessList>();
  if (watched == nullptr || list == nullptr) return false;
  watched->processes.proc = proc;
  list->proc = proc;
  return true;
}

// Two copies on one save each write it as they close: one copy's progress is lost. Play refuses
// while the game runs from the instance's folder or in the prefix its run would use, as the
// process list read at the press shows it.
TEST(PlayTest, AGameOpenOutsideTheLauncherInTheSameFolderOrPrefixRefusesPlay) {
  PlayWorld w;
  testing::WineStandIn wine = w.add_wine();
  w.windows_instance("A");
  w.windows_instance("B");
  const fs::path prefix = w.h.data() / "wine";
  const std::string elsewhere = (w.h.scratch() / "another prefix").string();
  const fs::path prefix_link = w.h.scratch() / "link to the prefix";
  fs::create_directories(w.h.scratch());
  fs::create_directory_symlink(prefix, prefix_link);
  const fs::path game_link = w.h.scratch() / "link to B";
  fs::create_directory_symlink(w.game("B"), game_link);
  struct Case {
    const char* what;
    std::vector<platform::host::ProcessInfo> listed;
  };
  const Case refused[] = {
      {"from its folder", {wine_game(w.game("B"), elsewhere)}},
      {"from its folder reached through a link", {wine_game(game_link, elsewhere)}},
      {"another instance in the launcher's prefix", {wine_game(w.game("A"), prefix.string())}},
      {"another instance in the launcher's prefix reached through a link",
       {wine_game(w.game("A"), prefix_link.string())}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    w.h.set_processes(c.listed);
    EXPECT_EQ(w.h.frame({play("B")}).toasts,
              std::vector{Notice::failure("Close Geometry Dash first")});
    EXPECT_FALSE(w.h.app().play.game.has_value());
    EXPECT_EQ(w.log_index("Starting \"B\""), -1);
  }

  // The watcher looks every two seconds: a game it still saw is refused only when the list
  // can't be read at the press.
  w.h.set_running_games({w.game("B")});
  w.h.app().options.processes = [] {
    return std::expected<std::vector<platform::host::ProcessInfo>, std::error_code>(
        std::unexpected(std::make_error_code(std::errc::permission_denied)));
  };
  EXPECT_EQ(w.h.frame({play("B")}).toasts,
            std::vector{Notice::failure("Close Geometry Dash first")});
  EXPECT_FALSE(w.h.app().play.game.has_value());

  // The game closed since the watcher looked, and another instance's game runs in a prefix of
  // its own, sharing nothing with this run. Only the game blocks: Steam for Windows and Wine's
  // server run in the launcher's prefix all the time.
  auto in_prefix = [&](std::string exe, std::vector<std::string> args) {
    return platform::host::ProcessInfo{.executable = std::move(exe),
                                       .args = std::move(args),
                                       .cwd = prefix / "drive_c",
                                       .environment_read = true,
                                       .wine_prefix = prefix.string()};
  };
  const std::vector<platform::host::ProcessInfo> others = {
      wine_game(w.game("A"), elsewhere),
      in_prefix("/usr/lib/wine/wine64", {"C:\\Program Files (x86)\\Steam\\steam.exe"}),
      in_prefix("/usr/lib/wine/wineserver", {"/usr/lib/wine/wineserver"}),
      in_prefix("/usr/lib/wine/wine64", {"C:\\windows\\system32\\services.exe"}),
  };
  w.h.app().options.processes = [others] {
    return std::expected<std::vector<platform::host::ProcessInfo>, std::error_code>(others);
  };
  ASSERT_EQ(w.h.app().play.running.game_dirs(), std::vector{w.game("B")});
  EXPECT_TRUE(w.h.frame({play("B")}).toasts.empty());
  EXPECT_TRUE(w.logged("Starting \"B\" (Geometry Dash 2.206) with Wine"));
  w.wait_for_exit();
}

// A process folder of a /proc-like folder: Wine's loader running `args`, in `cwd`, with
// `environ` as its environment.
void fake_process(const fs::path& proc, const std::string& pid,
                  const std::vector<std::string>& args, const fs::path& cwd,
                  const std::string& environ) {
  fs::create_directories(proc / pid);
  fs::create_symlink("/usr/lib/wine/wine64", proc / pid / "exe");
  fs::create_directory_symlink(cwd, proc / pid / "cwd");
  std::string cmdline;
  for (const std::string& arg : args) cmdline += arg + '\0';
  testing::write_text(proc / pid / "cmdline", cmdline);
  testing::write_text(proc / pid / "environ", environ);
  // Started at one clock tick after boot.
  std::string stat = pid + " (wine64) S";
  for (int field = 4; field < 22; ++field) stat += " 0";
  testing::write_text(proc / pid / "stat", stat + " 1 0\n");
}

// The program as shipped reads the process list itself: the game's prefix comes from its
// environment, or a game open in the prefix of this run goes unseen.
TEST(PlayTest, TheShippedProcessListSeesAGameInThePrefixOfThisRun) {
  PlayWorld w;
  testing::WineStandIn wine = w.add_wine();
  w.windows_instance("A");
  w.windows_instance("B");
  const fs::path proc = w.h.scratch() / "proc";
  const std::string prefix = (w.h.data() / "wine").string();
  const std::string game = z_path(w.game("A"));
  // Steam, with the prefix in its environment, never blocks.
  fake_process(proc, "20", {"C:\\Program Files (x86)\\Steam\\steam.exe"}, "/",
               "WINEPREFIX=" + prefix + std::string("\0", 1));
  fake_process(
      proc, "30", {game}, "/",
      "HOME=/home/ann" + std::string("\0", 1) + "WINEPREFIX=" + prefix + std::string("\0", 1));

  play::ProcessesSource shipped = AppOptions().processes;
  play::ProcessList* list = shipped.target<play::ProcessList>();
  ASSERT_NE(list, nullptr) << "the program reads its process list some other way";
  EXPECT_EQ(list->proc, "/proc");
  list->proc = proc;
  w.h.app().options.processes = shipped;
  EXPECT_EQ(w.h.frame({play("B")}).toasts,
            std::vector{Notice::failure("Close Geometry Dash first")});
  EXPECT_FALSE(w.h.app().play.game.has_value());

  // Closed: Play goes on.
  fs::remove_all(proc / "30");
  EXPECT_TRUE(w.h.frame({play("B")}).toasts.empty());
  EXPECT_TRUE(w.logged("Starting \"B\" (Geometry Dash 2.206) with Wine"));
  w.wait_for_exit();
}

// As shipped, the watcher's list reads each game's prefix off the window's thread, and Play's list
// takes it from there: the press doesn't read again an environment the watcher read.
TEST(PlayTest, TheShippedWatcherReadsThePrefixesPlayTakesAtThePress) {
  PlayWorld w;
  testing::WineStandIn wine = w.add_wine();
  w.windows_instance("A");
  w.windows_instance("B");
  const fs::path proc = w.h.scratch() / "proc";
  const std::string prefix = (w.h.data() / "wine").string();
  const std::string game = z_path(w.game("A"));
  fake_process(proc, "30", {game}, "/", "WINEPREFIX=" + prefix + std::string("\0", 1));

  AppOptions shipped;
  play::GameDirsList* watched = shipped.game_dirs.target<play::GameDirsList>();
  play::ProcessList* list = shipped.processes.target<play::ProcessList>();
  ASSERT_NE(watched, nullptr) << "the watcher lists the games some other way";
  ASSERT_NE(list, nullptr) << "the program reads its process list some other way";
  EXPECT_EQ(watched->processes.proc, "/proc");
  watched->processes.proc = proc;
  list->proc = proc;
  // The watcher's pass.
  auto dirs = shipped.game_dirs();
  ASSERT_TRUE(dirs);
  EXPECT_EQ(*dirs, std::vector{w.game("A")});

  // Read now, the environment would no longer tell the prefix: only the watcher's read can.
  testing::write_text(proc / "30/environ", "HOME=/home/ann" + std::string("\0", 1));
  w.h.app().options.processes = shipped.processes;
  EXPECT_EQ(w.h.frame({play("B")}).toasts,
            std::vector{Notice::failure("Close Geometry Dash first")});
  EXPECT_FALSE(w.h.app().play.game.has_value());
}

// A wrapper whose command line names the game, seen by the watcher before it execs the game
// under Wine in the prefix of this run, keeps its id and start time: Play's list still sees
// the game in the prefix, not the wrapper's environment.
TEST(PlayTest, TheShippedListsSeeAWrapperExecTheGameIntoThePrefix) {
  PlayWorld w;
  testing::WineStandIn wine = w.add_wine();
  w.windows_instance("A");
  w.windows_instance("B");
  const fs::path proc = w.h.scratch() / "proc";
  const std::string prefix = (w.h.data() / "wine").string();
  const std::string game = z_path(w.game("A"));
  fake_process(proc, "30", {"sh", "/usr/local/bin/run-gd", game}, "/",
               "HOME=/home/ann" + std::string("\0", 1));
  fs::remove(proc / "30/exe");
  fs::create_symlink("/bin/sh", proc / "30/exe");

  AppOptions shipped;
  ASSERT_TRUE(point_shipped_lists_at(shipped, proc))
      << "the program lists processes some other way";
  auto dirs = shipped.game_dirs();
  ASSERT_TRUE(dirs);
  EXPECT_EQ(*dirs, std::vector{w.game("A")});

  fs::remove(proc / "30/exe");
  fs::create_symlink("/usr/lib/wine/wine64", proc / "30/exe");
  testing::write_text(proc / "30/cmdline", game + '\0');
  testing::write_text(proc / "30/environ", "WINEPREFIX=" + prefix + '\0');
  w.h.app().options.processes = shipped.processes;
  EXPECT_EQ(w.h.frame({play("B")}).toasts,
            std::vector{Notice::failure("Close Geometry Dash first")});
  EXPECT_FALSE(w.h.app().play.game.has_value());
}

// Started from its folder by its name (cd "Geometry Dash"; wine GeometryDash.exe), a game shows
// only a relative path: the process's working folder tells where it runs from, to the watcher
// and to Play as shipped.
TEST(PlayTest, TheShippedListsSeeAGameStartedByARelativePath) {
  PlayWorld w;
  testing::WineStandIn wine = w.add_wine();
  w.windows_instance("B");
  const fs::path proc = w.h.scratch() / "proc";
  // Not in the prefix of this run: only its folder can block Play.
  const std::string environ =
      "WINEPREFIX=" + (w.h.scratch() / "another prefix").string() + std::string("\0", 1);
  AppOptions shipped;
  ASSERT_TRUE(point_shipped_lists_at(shipped, proc))
      << "the program lists processes some other way";
  w.h.app().options.processes = shipped.processes;
  struct Case {
    const char* what;
    std::string arg;
    fs::path cwd;
  };
  const Case cases[] = {
      {"in the game's folder", "GeometryDash.exe", w.game("B")},
      {"in the instance's folder", "game\\GeometryDash.exe", w.instance_folder("B")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(proc);
    fake_process(proc, "30", {c.arg}, c.cwd, environ);
    auto dirs = shipped.game_dirs();
    ASSERT_TRUE(dirs);
    EXPECT_EQ(*dirs, std::vector{w.game("B")});
    EXPECT_EQ(w.h.frame({play("B")}).toasts,
              std::vector{Notice::failure("Close Geometry Dash first")});
    EXPECT_FALSE(w.h.app().play.game.has_value());
    EXPECT_EQ(w.log_index("Starting \"B\""), -1);
  }
}

// A read of an environment can fail after it was opened; what the environment names is then
// unknown, not "no prefix": the next look reads it again, and a game in the prefix of this run
// is seen there.
TEST(PlayTest, AGameWhoseEnvironmentFailedToReadOnceIsSeenAtTheNextLook) {
  PlayWorld w;
  testing::WineStandIn wine = w.add_wine();
  w.windows_instance("A");
  w.windows_instance("B");
  const fs::path proc = w.h.scratch() / "proc";
  const std::string prefix = (w.h.data() / "wine").string();
  const std::string game = z_path(w.game("A"));
  const std::string environ = "WINEPREFIX=" + prefix + std::string("\0", 1);
  fake_process(proc, "30", {game}, "/", environ);
  // A folder opens for reading, and then fails the read.
  fs::remove(proc / "30/environ");
  fs::create_directory(proc / "30/environ");

  AppOptions shipped;
  ASSERT_TRUE(point_shipped_lists_at(shipped, proc))
      << "the program lists processes some other way";
  // The watcher's pass meets the failed read.
  auto dirs = shipped.game_dirs();
  ASSERT_TRUE(dirs);
  EXPECT_EQ(*dirs, std::vector{w.game("A")});

  fs::remove(proc / "30/environ");
  testing::write_text(proc / "30/environ", environ);
  w.h.app().options.processes = shipped.processes;
  EXPECT_EQ(w.h.frame({play("B")}).toasts,
            std::vector{Notice::failure("Close Geometry Dash first")});
  EXPECT_FALSE(w.h.app().play.game.has_value());
  EXPECT_EQ(w.log_index("Starting \"B\""), -1);
}

// Under Proton a linked instance plays in the prefix of Steam's own copy: that copy, started
// from Steam, blocks it, and not an instance with a prefix of its own.
TEST(PlayTest, SteamsCopyOpenUnderProtonRefusesPlayOnTheMainSave) {
  PlayWorld w;
  w.add_proton();
  make_main_save(w.h, "usual");
  make_instance(w.h, "Linked", "2.206", kWindows, true);
  write_executable(w.game("Linked"), false);
  w.windows_instance("Own");
  const fs::path steam_copy = w.steam_folder() / "steamapps/common/Geometry Dash";
  // Proton names the prefix with a trailing separator.
  const std::string pfx = (w.steam_folder() / "steamapps/compatdata/322170/pfx").string() + "/";
  w.h.set_processes({wine_game(steam_copy, pfx)});

  EXPECT_EQ(w.h.frame({play("Linked")}).toasts,
            std::vector{Notice::failure("Close Geometry Dash first")});
  EXPECT_FALSE(w.h.app().play.game.has_value());
  EXPECT_FALSE(fs::exists(w.game("Linked") / "ran.txt"));

  EXPECT_TRUE(w.h.frame({play("Own")}).toasts.empty());
  ASSERT_TRUE(w.h.app().play.game.has_value());
  w.wait_for_exit();
}

// The native route can't be reached through readiness here, but it runs as it would where it
// can: the own save swapped in for the run and put back after it.
class NativeRouteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_save = make_main_save(w.h, "usual");
    make_instance(w.h, "Own", "2.2", kMac);
    testing::write_text(own_save() / "CCGameManager.dat", "own");
  }
  fs::path own_save() const { return w.instance_folder("Own") / "save"; }

  PlayWorld w;
  fs::path main_save;
};

TEST_F(NativeRouteTest, TheOwnSaveIsSwappedInForTheRunAndPutBackAfter) {
  fs::path app_dir = w.game("Own") / "Geometry Dash.app/Contents/MacOS";
  fs::create_directories(app_dir);
  // The game notes which save it found.
  testing::write_script(app_dir / "Geometry Dash",
                        "cat '" + (main_save / "CCGameManager.dat").string() + "' > played.txt\n");
  App& app = w.h.app();
  EXPECT_EQ(play::start_ready(app, w.instance("Own"), LaunchRoute::Native), std::nullopt);
  EXPECT_TRUE(w.logged("Starting \"Own\" (Geometry Dash 2.2) as a native app"));
  ASSERT_TRUE(app.play.game.has_value());
  EXPECT_TRUE(app.play.game->save_swapped);
  EXPECT_EQ(gd_save_dir(app, w.instance("Own")), main_save);
  w.wait_for_exit();
  EXPECT_EQ(testing::contents(w.game("Own") / "played.txt"), "own");
  w.clock.advance(10s);
  EXPECT_TRUE(w.h.frame().toasts.empty());
  EXPECT_TRUE(w.logged("Swapped the save of \"Own\" back"));
  EXPECT_EQ(testing::contents(main_save / "CCGameManager.dat"), "usual");
  EXPECT_EQ(testing::contents(own_save() / "CCGameManager.dat"), "own");
  EXPECT_FALSE(fs::exists(w.h.data() / "save-swap.lock"));
}

TEST_F(NativeRouteTest, AStartThatFailsAfterTheSwapPutsTheUsualSaveBackFirst) {
  // No app in the game folder: the start fails once the save is in.
  App& app = w.h.app();
  std::optional<Notice> notice = play::start_ready(app, w.instance("Own"), LaunchRoute::Native);
  ASSERT_TRUE(notice.has_value());
  EXPECT_TRUE(notice->failed);
  EXPECT_TRUE(notice->text.starts_with("Couldn't start the game: ")) << notice->text;
  // Put back before the notice was given.
  EXPECT_EQ(app.activity.log.back(), "Swapped the save of \"Own\" back");
  EXPECT_EQ(testing::contents(main_save / "CCGameManager.dat"), "usual");
  EXPECT_EQ(testing::contents(own_save() / "CCGameManager.dat"), "own");
  EXPECT_FALSE(app.play.game.has_value());

  // Steam that isn't running is opened, and nothing else happens.
  w.set_steam(false);
  notice = play::start_ready(app, w.instance("Own"), LaunchRoute::Native);
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(*notice, Notice::failure("Starting Steam, press Play again once it's open"));
  EXPECT_FALSE(fs::exists(w.h.data() / "save-swap.lock"));
}

// ---- Whether a game is open ----

TEST(GameOpenTest, AnOutsideFolderReachedThroughALinkRunsFromItsTarget) {
  PlayWorld w;
  fs::path target = w.h.scratch() / "real GD";
  fs::create_directories(target);
  fs::path link = w.h.scratch() / "link to GD";
  fs::create_directory_symlink(target, link);
  ASSERT_TRUE(instances::InstanceStore(w.h.data())
                  .create(name("Linked"), instances::InstanceConfig{.version = version("2.2"),
                                                                    .game_folder = link,
                                                                    .platform = kWindows,
                                                                    .linked = true})
                  .has_value());
  w.windows_instance("Other");
  EXPECT_FALSE(is_game_open(w.h.app(), w.instance("Linked")));
  w.h.set_running_games({target});
  EXPECT_TRUE(is_game_open(w.h.app(), w.instance("Linked")));
  EXPECT_FALSE(is_game_open(w.h.app(), w.instance("Other")));
}

}  // namespace
}  // namespace orvik::app
