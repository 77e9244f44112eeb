/*
 * Tests WineSupport from setup to a running game with a scripted Wine in a temporary folder. A
 * setup runs as a job that wakes the window, and poll() takes its result and turns it into
 * notices; start_game() answers either that nothing was started, perhaps with a notice, or with a
 * route and the game or its error. Hooks replace the setup, the look at running processes and the
 * waiting, and an empty hook leaves the shipped behaviour in place. Hooks and files are prepared
 * before the call under test, and background work is followed by counting wake-ups, not by
 * sleeping.
 */
#include "app/wine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <variant>

#include "../platform/stand_in.h"
#include "../steam/temp_tree.h"
#include "../support/counting_waker.h"
#include "../support/files.h"
#include "../support/https_server.h"
#include "format/format.h"
#include "launch/wine/steam_library.h"

namespace orvik::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using launch::wine::SetupStep;
using orvik::fixtures::TempTree;
using orvik::testing::WineScript;

// Counts wake-ups (or a game's ends) and lets a test wait for the next ones.
using Wakes = orvik::testing::CountingWaker;

// A setup the test drives one callback at a time from its own thread.
struct ScriptedSetup {
  // The bytes so far come first here, while WineProgress is filled with the total first. An empty
  // total means the size isn't known.
  struct Bytes {
    std::uint64_t done;
    std::optional<std::uint64_t> total;
  };
  using Move = std::variant<SetupStep, Bytes, SetupResult>;

  // Guards the queue and the count below. The one condition serves both directions: the job waits
  // for a move, the test waits for the count.
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Move> moves;
  int done = 0;

  // The function keeps a pointer to this object, so the object has to outlive the job. The loop
  // ends only when a SetupResult arrives, so a test that starts a setup must also finish it.
  SetupWork work() {
    return [this](const fs::path&, const fs::path&, const launch::wine::StepCallback& on_step,
                  const launch::wine::BytesCallback& on_bytes) -> SetupResult {
      for (;;) {
        Move move;
        {
          // The lock is held just to take the move. It has to be released before the callbacks,
          // because the same mutex is locked again after them to raise the count.
          std::unique_lock lock(mutex);
          changed.wait(lock, [&] { return !moves.empty(); });
          move = std::move(moves.front());
          moves.pop_front();
        }
        // A result returns without raising the count, so finish() has nothing to wait for; the
        // test waits for the job's wake-up instead.
        if (auto* result = std::get_if<SetupResult>(&move)) return *result;
        if (auto* step = std::get_if<SetupStep>(&move)) on_step(*step);
        if (auto* bytes = std::get_if<Bytes>(&move)) on_bytes(bytes->done, bytes->total);
        // Counted after the callback has returned, so once play() is back, the progress and
        // wake-ups made by that callback can be checked without a race.
        std::lock_guard lock(mutex);
        ++done;
        changed.notify_all();
      }
    };
  }
  // Plays one callback and waits until the job has made it.
  void play(Move move) {
    std::unique_lock lock(mutex);
    // Right only while no other move is pending, as when one thread plays moves one after another.
    // With a second move in the queue the count could pass the target.
    int target = done + 1;
    moves.push_back(std::move(move));
    changed.notify_all();
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return done == target; }));
  }
  void finish(SetupResult result) {
    std::lock_guard lock(mutex);
    moves.push_back(std::move(result));
    changed.notify_all();
  }
};

// Members are built in this order and depend on it: the data folder lies in the temporary tree,
// and the prefix lies in the data folder.
struct WineWorld {
  TempTree t;
  fs::path data = t / "data";
  fs::path prefix = data / "wine";
  Wakes wakes;
  Activity activity;
  WineHooks hooks;

  // An archive is configured, so the system's Wine is never looked for: no test runs it.
  WineWorld() {
    hooks.sources.wine_archive =
        launch::wine::WineArchive{"https://127.0.0.1:1/wine.tar.xz", std::string(64, '0')};
    // By default Steam isn't running, whatever runs on the machine of the test.
    hooks.steam_running = [] { return false; };
  }

  // The launcher's own Wine build in the tools folder, as the archive leaves it, and the
  // Steam folder as the installer leaves it.
  orvik::testing::WineStandIn place_wine(const WineScript& script = {}) {
    // The file may be empty: it is its presence that makes the status "ready", and removing it
    // brings back "not set up".
    t.write(prefix / "drive_c/Program Files (x86)/Steam/steam.exe", "");
    // The registry half of the window fix is in place already: each Wine call costs time.
    t.write(prefix / "user.reg",
            "[Software\\\\Wine\\\\AppDefaults\\\\steamwebhelper.exe\\\\DllOverrides]\n"
            "\"userenv\"=\"native,builtin\"\n\n"
            "[Software\\\\Wine\\\\AppDefaults\\\\GeometryDash.exe\\\\DllOverrides]\n"
            "\"gameoverlayrenderer\"=\"\"\n");
    return orvik::testing::write_wine_stand_in(
        data / "tools/wine-11.21/Wine Devel.app/Contents/Resources/wine", script);
  }
  // Makes a new object at each call, so changes to the hooks have to be made before it. Tests
  // often use the result as a temporary that is gone by the end of the statement.
  WineSupport support() { return WineSupport(data, wakes.waker(), hooks); }
};

// A notice as "text" or "failed: text".
std::string said(const Notice& n) {
  return n.failed ? "failed: " + n.text : n.text;
}
std::vector<std::string> said(const std::vector<Notice>& notices) {
  std::vector<std::string> out;
  for (const Notice& n : notices) out.push_back(said(n));
  return out;
}

std::string status_text(const WineStatus& status) {
  if (std::holds_alternative<WineStatus::NotSetUp>(status.value)) return "not set up";
  if (std::holds_alternative<WineStatus::Ready>(status.value)) return "ready";
  // Reached with SettingUp as the one state left; if another were added, std::get would throw
  // here.
  return "setting up: " + setup_step_text(std::get<WineStatus::SettingUp>(status.value).step);
}

TEST(WineProgress, DescribesTheStepAndWholeMegabytes) {
  struct Case {
    WineProgress progress;
    std::string text;
  };
  // The values are total, bytes so far, step. A megabyte is 1,000,000 bytes and is rounded down,
  // so 12'345'678 shows as 12 and 999'999 as 0. A total that is missing or 0 hides the numbers
  // altogether.
  const Case cases[] = {
      {{}, "Making Orvik's Wine folder\u2026"},
      {{180'000'000, 12'000'000, SetupStep::DownloadingWine},
       "Downloading Wine 11.21\u2026 12 / 180 MB"},
      {{250'000'000, 12'345'678, SetupStep::DownloadingSteam},
       "Downloading Steam for Windows\u2026 12 / 250 MB"},
      {{999'999, 999'999, SetupStep::DownloadingSteam},
       "Downloading Steam for Windows\u2026 0 / 0 MB"},
      {{std::nullopt, 5'000'000, SetupStep::DownloadingSteam},
       "Downloading Steam for Windows\u2026"},
      {{0, 5'000'000, SetupStep::DownloadingSteam}, "Downloading Steam for Windows\u2026"},
      {{std::nullopt, 0, SetupStep::InstallingSteam}, "Installing Steam for Windows\u2026"},
      {{std::nullopt, 0, SetupStep::StartingSteam}, "Starting Steam for Windows\u2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.progress.describe(), c.text);
}

TEST(WineSupport, OneSetupAtATimeFollowedStepByStep) {
  WineWorld w;
  ScriptedSetup script;
  w.hooks.setup = script.work();
  WineSupport wine = w.support();
  EXPECT_EQ(status_text(wine.status()), "not set up");
  EXPECT_EQ(wine.progress(), std::nullopt);

  // An empty answer means the setup has started; a notice means it was refused. With no move
  // queued the job stays blocked, so the second call is certain to meet a running setup.
  EXPECT_EQ(wine.start_setup(w.activity), std::nullopt);
  EXPECT_EQ(w.activity.log.back(), "Setting up Wine and Steam for Windows");
  EXPECT_EQ(said(*wine.start_setup(w.activity)), "failed: Setup is running");
  EXPECT_EQ(wine.progress()->describe(), "Making Orvik's Wine folder\u2026");
  EXPECT_EQ(status_text(wine.status()), "setting up: Making Orvik's Wine folder");

  // Each step wakes the window; downloads wake it once per whole megabyte.
  struct Move {
    ScriptedSetup::Move move;
    // The total since the start, not the wake-ups of this one move.
    int wakes;
    std::string text;
  };
  using Bytes = ScriptedSetup::Bytes;
  // The jump from 1 to 12 MB wakes once, not eleven times. 12'999'999 is still 12 MB and doesn't
  // wake, although the text changes because the total is gone; 13'000'000 wakes again. The first
  // bytes, at 0 MB, add nothing to the wake-up of their step.
  const Move moves[] = {
      {SetupStep::DownloadingSteam, 1, "Downloading Steam for Windows\u2026"},
      {Bytes{500'000, 250'000'000}, 1, "Downloading Steam for Windows\u2026 0 / 250 MB"},
      {Bytes{999'999, 250'000'000}, 1, "Downloading Steam for Windows\u2026 0 / 250 MB"},
      {Bytes{1'000'000, 250'000'000}, 2, "Downloading Steam for Windows\u2026 1 / 250 MB"},
      {Bytes{12'345'678, 250'000'000}, 3, "Downloading Steam for Windows\u2026 12 / 250 MB"},
      {Bytes{12'999'999, std::nullopt}, 3, "Downloading Steam for Windows\u2026"},
      {Bytes{13'000'000, 0}, 4, "Downloading Steam for Windows\u2026"},
      {SetupStep::InstallingSteam, 5, "Installing Steam for Windows\u2026"},
  };
  for (const Move& m : moves) {
    script.play(m.move);
    EXPECT_EQ(w.wakes.count(), m.wakes);
    EXPECT_EQ(wine.progress()->describe(), m.text);
  }

  // A finished job still counts as setting up until poll takes its result.
  wine.poll(w.activity);
  script.finish({});
  // The sixth wake-up is the end of the job, after the five counted above.
  ASSERT_TRUE(w.wakes.wait_for(6));
  EXPECT_EQ(status_text(wine.status()), "setting up: Installing Steam for Windows");
  EXPECT_TRUE(w.activity.notices.empty());
  wine.poll(w.activity);
  EXPECT_EQ(said(w.activity.notices),
            std::vector<std::string>{"Steam for Windows is starting, sign in then press Play"});
  // The scripted setup succeeded but put no files in place, and the status goes by the files.
  EXPECT_EQ(status_text(wine.status()), "not set up");
  EXPECT_EQ(wine.progress(), std::nullopt);

  // Another setup may start now; its error text becomes a failed notice.
  EXPECT_EQ(wine.start_setup(w.activity), std::nullopt);
  // It doesn't matter whether the job is already waiting, since the result stays in the queue
  // until it is taken.
  script.finish(std::unexpected("Couldn't install Steam for Windows: it broke"));
  ASSERT_TRUE(w.wakes.wait_for(7));
  wine.poll(w.activity);
  EXPECT_EQ(said(w.activity.notices.back()),
            "failed: Couldn't install Steam for Windows: it broke");
}

TEST(WineSupport, SetupRefusalsAndTheRealSetupsFailure) {
  Wakes wakes;
  Activity activity;
  // Without a data folder the refusal comes straight from start_setup, and no job is started.
  WineSupport nowhere(std::nullopt, wakes.waker());
  EXPECT_EQ(said(*nowhere.start_setup(activity)), "failed: Orvik can't find its data folder");
  EXPECT_EQ(status_text(nowhere.status()), "not set up");
  EXPECT_EQ(nowhere.steam(), std::nullopt);

  // Neither a Wine on PATH nor a configured archive: the notice names the package.
  WineWorld w;
  w.hooks.sources.wine_archive = std::nullopt;
  orvik::testing::ScopedEnv path("PATH", (w.t / "nothing").c_str());
  // The setup hook is left empty, so the real setup runs. It looks for Wine on its own thread, so
  // the changed PATH has to stay in place until the job has ended.
  WineSupport wine = w.support();
  EXPECT_EQ(wine.steam(), std::nullopt);
  EXPECT_EQ(wine.start_setup(w.activity), std::nullopt);
  ASSERT_TRUE(w.wakes.wait_for(1));
  wine.poll(w.activity);
  EXPECT_EQ(said(w.activity.notices),
            std::vector<std::string>{"failed: Couldn't find Wine: install the wine package"});
}

TEST(WineSupport, TheRealSetupLogsWhereSteamsInstallerCameFrom) {
  WineWorld w;
  orvik::testing::HttpsServer server;
  server.http().Get("/SteamSetup.exe", [](const httplib::Request&, httplib::Response& res) {
    // 2,500,000 bytes pass two whole megabytes, so the download itself causes wake-ups before the
    // last one.
    res.set_content(std::string(2'500'000, 'S'), "application/octet-stream");
  });
  server.start();
  orvik::testing::TrustServer trust(server.ca_file());
  w.hooks.sources.steam_installer = server.url("/SteamSetup.exe");
  // With Wine already in the tools folder, the setup has no need of the configured archive, whose
  // address doesn't answer.
  orvik::testing::write_wine_stand_in(w.data /
                                      "tools/wine-11.21/Wine Devel.app/Contents/Resources/wine");
  WineSupport wine = w.support();
  ASSERT_EQ(wine.start_setup(w.activity), std::nullopt);
  // The job's end is the last wake-up; poll until it is taken.
  for (int seen = 0, frame = 0; frame < 100 && wine.is_setting_up(); ++frame) {
    w.wakes.wait_for(seen + 1);
    // Several wake-ups may have come at once, so the count is read anew. It is read before poll(),
    // so one that comes during the poll ends the next wait at once.
    seen = w.wakes.count();
    wine.poll(w.activity);
  }
  ASSERT_FALSE(wine.is_setting_up());
  EXPECT_EQ(said(w.activity.notices),
            std::vector<std::string>{"Steam for Windows is starting, sign in then press Play"});
  EXPECT_EQ(w.activity.log, (std::deque<std::string>{
                                "Setting up Wine and Steam for Windows",
                                "Steam's installer came from " + server.url("/SteamSetup.exe")}));
  EXPECT_EQ(status_text(wine.status()), "ready");
}

TEST(WineSupport, AFailedSetupSaysItsWineFolderStaysAndTheNextOneCarriesOn) {
  WineWorld w;
  orvik::testing::HttpsServer server;
  // Atomic because the test changes it while the server's thread reads it.
  std::atomic<bool> offline = true;
  server.http().Get("/SteamSetup.exe", [&](const httplib::Request&, httplib::Response& res) {
    if (offline) {
      res.status = 503;
      return;
    }
    res.set_content(std::string(1000, 'S'), "application/octet-stream");
  });
  server.start();
  orvik::testing::TrustServer trust(server.ca_file());
  w.hooks.sources.steam_installer = server.url("/SteamSetup.exe");
  const orvik::testing::WineStandIn stand_in = orvik::testing::write_wine_stand_in(
      w.data / "tools/wine-11.21/Wine Devel.app/Contents/Resources/wine");
  WineSupport wine = w.support();
  auto set_up = [&] {
    w.activity.notices.clear();
    // Wake-ups are counted over the whole test, so the second setup has to start from the count it
    // finds. Starting from 0 would let its waits return at once on the wake-ups of the first.
    const int before = w.wakes.count();
    ASSERT_EQ(wine.start_setup(w.activity), std::nullopt);
    for (int seen = before, frame = 0; frame < 100 && wine.is_setting_up(); ++frame) {
      w.wakes.wait_for(seen + 1);
      seen = w.wakes.count();
      wine.poll(w.activity);
    }
    ASSERT_FALSE(wine.is_setting_up());
  };
  // A call of wineboot marks the making of a Wine folder, so the count tells whether the second
  // setup made it again or reused it.
  auto prefixes_made = [&] {
    return std::ranges::count_if(stand_in.calls(), [](const orvik::testing::WineCall& c) {
      return !c.args.empty() && c.args.front() == "wineboot";
    });
  };

  set_up();
  EXPECT_EQ(said(w.activity.notices),
            std::vector<std::string>{fmt::format(
                "failed: Couldn't download Steam for Windows: http status: 503. Orvik's Wine "
                "folder {} stays, and the next setup carries on from it",
                format::home_relative(w.prefix))});
  // The registry file shows that the Wine folder was finished before the download failed, which is
  // what the next setup can carry on from.
  EXPECT_TRUE(fs::is_regular_file(w.prefix / "system.reg"));
  EXPECT_EQ(prefixes_made(), 1);

  offline = false;
  set_up();
  EXPECT_EQ(said(w.activity.notices),
            std::vector<std::string>{"Steam for Windows is starting, sign in then press Play"});
  EXPECT_EQ(prefixes_made(), 1) << "the folder of the failed setup was made again";
  EXPECT_EQ(status_text(wine.status()), "ready");
}

TEST(WineSupport, SteamAndStatusFollowTheWineAndSteamsProgram) {
  WineWorld w;
  // The system's Wine on PATH when no archive is configured.
  orvik::testing::WineStandIn system = orvik::testing::write_wine_stand_in(w.t / "system");
  {
    // The changed PATH ends with this block, so the checks after it can't find the system's Wine
    // that way.
    orvik::testing::ScopedEnv path("PATH", (w.t / "system/bin").c_str());
    w.hooks.sources.wine_archive = std::nullopt;
    auto steam = w.support().steam();
    ASSERT_TRUE(steam);
    EXPECT_EQ(steam->wine, system.wine());
    EXPECT_EQ(steam->prefix, w.prefix);
  }
  // With an archive configured, only the build in the tools folder counts.
  w.hooks.sources.wine_archive = WineWorld().hooks.sources.wine_archive;
  EXPECT_EQ(w.support().steam(), std::nullopt);
  orvik::testing::WineStandIn own = w.place_wine();
  EXPECT_EQ(w.support().steam()->wine, own.wine());
  EXPECT_EQ(status_text(w.support().status()), "ready");
  fs::remove(w.prefix / "drive_c/Program Files (x86)/Steam/steam.exe");
  EXPECT_EQ(status_text(w.support().status()), "not set up");
}

// A Windows instance of 2.2074 in the data folder, with or without a game folder of its own.
instances::Instance instance_in(const WineWorld& w, bool outside) {
  instances::InstanceConfig config;
  config.version = *gd::GdVersion::from_str("2.2074");
  if (outside) config.game_folder = w.t / "imported";
  auto made =
      instances::Instance::make(*InstanceName::from_str("Main"), config, w.data / "instances/Main");
  // Goes through game_dir(), so the program lands in the instance's own folder or in the imported
  // one, whichever applies. Both kinds share the folder instances/Main, so a second call in a test
  // meets the files of the first.
  w.t.write(made.game_dir() / "GeometryDash.exe", "exe");
  w.t.mkdir(made.folder / "save");
  return made;
}

// Null both for a game that was started and for a refusal without words. The pointer leads into
// the launch passed in, so it must not be used after that launch is replaced.
const Notice* notice_of(const WineLaunch& launch) {
  const auto* not_started = std::get_if<WineLaunch::NotStarted>(&launch.value);
  return not_started && not_started->notice ? &*not_started->notice : nullptr;
}

TEST(WineSupport, StartGameAsksForSteamThenForASignIn) {
  WineWorld w;
  instances::Instance main = instance_in(w, false);
  // No Wine: nothing to say, the readiness check already tells.
  WineLaunch launch = w.support().start_game(main, false, {});
  // Checked apart from the notice, because a null notice alone would also fit a game that was
  // started.
  ASSERT_TRUE(std::holds_alternative<WineLaunch::NotStarted>(launch.value));
  EXPECT_EQ(notice_of(launch), nullptr);

  // Steam, once spawned, says so through a fifo: no waiting on time.
  const fs::path fifo = w.t / "steam-started";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WineScript script;
  script.steam = "echo started > '" + fifo.native() + "'";
  orvik::testing::WineStandIn stand_in = w.place_wine(script);
  launch = w.support().start_game(main, false, {});
  ASSERT_NE(notice_of(launch), nullptr);
  EXPECT_EQ(said(*notice_of(launch)), "Starting Steam for Windows, sign in and press Play again");
  // Opening the fifo for reading waits until Steam's script opens it for writing, so this line
  // also proves that Steam was run.
  EXPECT_EQ(orvik::testing::read_text(fifo), "started\n");

  // A Wine that can't be run: Steam can't start.
  ::chmod(stand_in.wine().c_str(), 0644);
  launch = w.support().start_game(main, false, {});
  ASSERT_NE(notice_of(launch), nullptr);
  EXPECT_TRUE(notice_of(launch)->failed);
  EXPECT_TRUE(notice_of(launch)->text.starts_with("Couldn't start Steam for Windows: "))
      << notice_of(launch)->text;
  ::chmod(stand_in.wine().c_str(), 0755);

  // Steam now counts as running, but the script has no answer about a signed-in user, so the
  // launch stops at the sign-in.
  w.hooks.steam_running = [] { return true; };
  launch = w.support().start_game(main, true, {});
  ASSERT_NE(notice_of(launch), nullptr);
  EXPECT_EQ(said(*notice_of(launch)), "failed: Sign in to Steam for Windows first");
  EXPECT_FALSE(fs::exists(main.game_dir() / "steam_appid.txt"));
}

// A world in which the checks for Steam and the sign-in pass, so that the tests reach the steps
// after them.
struct SignedIn : ::testing::Test {
  WineWorld w;
  orvik::testing::WineStandIn stand_in;
  SignedIn() {
    WineScript script;
    // An active user in the registry's answer is what counts as signed in. Without this line a
    // launch ends with the request to sign in, as in the test above.
    script.reg_query = "    ActiveUser    REG_DWORD    0x7\n";
    stand_in = w.place_wine(script);
    w.hooks.steam_running = [] { return true; };
    // Steam and the game are reported gone at the first look and the sleeps do nothing, so neither
    // wait takes real time.
    w.hooks.restart_poll = {.found = [] { return false; }, .sleep = [](auto) {}};
    w.hooks.game_poll = {.found = [] { return false; }, .sleep = [](auto) {}};
    w.t.mkdir(w.prefix / "drive_c/users/steamuser");
  }
  fs::path linked_save() const {
    // Throws when the path isn't a symbolic link, so a save that was copied and not linked fails
    // the test too.
    return fs::read_symlink(w.prefix / "drive_c/users/steamuser/AppData/Local/GeometryDash");
  }
  bool game_ran() const {
    for (const auto& call : stand_in.calls()) {
      if (!call.args.empty() && call.args[0] == "./GeometryDash.exe") return true;
    }
    return false;
  }
};

TEST_F(SignedIn, WithoutDrmTheGameRunsUnderWineOnItsOwnSave) {
  // Kept apart from the window's wake-ups, so that the game's end can't be mistaken for one of
  // them.
  Wakes exits;  // the game's end
  instances::Instance main = instance_in(w, false);
  WineLaunch launch = w.support().start_game(main, false, exits.waker());
  auto* started = std::get_if<WineLaunch::Started>(&launch.value);
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(started->route, "with Wine");
  ASSERT_TRUE(started->game) << started->game.error().message();
  // The game's end has to be waited for before has_exited() and the recorded calls are read.
  ASSERT_TRUE(exits.wait_for(1));
  EXPECT_TRUE(started->game->has_exited());
  EXPECT_TRUE(game_ran());
  EXPECT_EQ(orvik::testing::contents(main.game_dir() / "steam_appid.txt"), "322170\n");
  EXPECT_EQ(linked_save(), main.folder / "save");
  // The window fix's files are in place.
  EXPECT_EQ(orvik::testing::contents(w.prefix / "drive_c/windows/system32/userenv_orig.dll"),
            "wine's own userenv");

  // A file of the user's is kept; an imported install gets none.
  orvik::testing::write_text(main.game_dir() / "steam_appid.txt", "mine");
  ASSERT_TRUE(std::get<WineLaunch::Started>(w.support().start_game(main, false, {}).value).game);
  EXPECT_EQ(orvik::testing::contents(main.game_dir() / "steam_appid.txt"), "mine");
  // Same instance folder and save as before, but the game lies in "imported", so the missing file
  // below shows that the imported folder was left alone.
  instances::Instance imported = instance_in(w, true);
  ASSERT_TRUE(
      std::get<WineLaunch::Started>(w.support().start_game(imported, false, {}).value).game);
  EXPECT_FALSE(fs::exists(imported.game_dir() / "steam_appid.txt"));
}

TEST_F(SignedIn, AFailedStepStartsNoGame) {
  instances::Instance main = instance_in(w, false);
  // A real save in the prefix with its set-aside place taken: nothing may be linked over it.
  w.t.write(w.prefix / "drive_c/users/steamuser/AppData/Local/GeometryDash.before-orvik/x", "");
  w.t.write(w.prefix / "drive_c/users/steamuser/AppData/Local/GeometryDash/CCGameManager.dat", "");
  WineLaunch launch = w.support().start_game(main, false, {});
  auto* started = std::get_if<WineLaunch::Started>(&launch.value);
  // Once Steam and the sign-in are in order, a failed step is still reported as Started; the error
  // is inside its game value.
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(started->route, "with Wine");
  EXPECT_FALSE(started->game);
  EXPECT_FALSE(game_ran());

  // steam_appid.txt can't be written into a game folder that is a file.
  instances::Instance broken = instance_in(w, false);
  fs::remove_all(broken.game_dir());
  orvik::testing::write_text(broken.game_dir(), "not a folder");
  launch = w.support().start_game(broken, false, {});
  EXPECT_FALSE(std::get<WineLaunch::Started>(launch.value).game);
}

TEST_F(SignedIn, WithDrmSteamInstallsTheGameOnceThenStartsIt) {
  instances::Instance main = instance_in(w, false);
  const launch::wine::SteamLibrary library = launch::wine::SteamLibrary::in_prefix(w.prefix);

  // Steam's library lacks the game: the install is queued and Steam restarts.
  WineLaunch launch = w.support().start_game(main, true, {});
  ASSERT_NE(notice_of(launch), nullptr);
  EXPECT_EQ(said(*notice_of(launch)),
            "2.2074 has Steam DRM, so Steam is restarting to install GD (~250 MB). Press Play "
            "again when it's done");
  ASSERT_TRUE(w.wakes.wait_for(1));  // Steam is back
  // The install is queued in Steam's library on disk, which is how the next press, through a new
  // WineSupport, knows that it is under way.
  EXPECT_TRUE(library.is_installing_gd());

  launch = w.support().start_game(main, true, {});
  ASSERT_NE(notice_of(launch), nullptr);
  EXPECT_EQ(said(*notice_of(launch)), "Steam is installing GD");

  // Installed: Steam starts the instance's copy of the game.
  w.t.write(library.steamapps / "appmanifest_322170.acf",
            "\"AppState\"\n{\n\t\"appid\"\t\t\"322170\"\n\t\"StateFlags\"\t\t\"4\"\n}\n");
  // Together with the manifest written just before, this makes the game count as installed, so the
  // third press starts it.
  w.t.write(library.steamapps / "common/Geometry Dash/GeometryDash.exe", "steam's exe");
  Wakes exits;  // the game's end
  launch = w.support().start_game(main, true, exits.waker());
  auto* started = std::get_if<WineLaunch::Started>(&launch.value);
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(started->route, "through Steam for Windows");
  ASSERT_TRUE(started->game) << started->game.error().message();
  ASSERT_TRUE(exits.wait_for(1));
  // The marker in Steam's game folder names the instance whose copy of the game is there now.
  EXPECT_EQ(orvik::testing::contents(library.steamapps / "common/Geometry Dash/.orvik-instance"),
            "Main");
  EXPECT_EQ(linked_save(), main.folder / "save");
  EXPECT_FALSE(fs::exists(main.game_dir() / "steam_appid.txt"));

  // A library that can't be written to: the install can't be queued.
  fs::remove_all(library.steamapps);
  // With a file where the folder should be, nothing can be created below it, so writing the
  // manifest fails.
  w.t.write(library.steamapps, "not a folder");
  launch = w.support().start_game(main, true, {});
  ASSERT_NE(notice_of(launch), nullptr);
  EXPECT_TRUE(notice_of(launch)->failed);
  EXPECT_TRUE(notice_of(launch)->text.starts_with("Couldn't queue the GD install: "))
      << notice_of(launch)->text;
}

// A process folder of a /proc-like folder, in place of any of that id: Wine's loader running
// `arg` with WINEPREFIX set to `prefix`.
void fake_process(const fs::path& proc, const std::string& pid, const std::string& arg,
                  const fs::path& prefix) {
  // The old folder has to go first, since creating the link fails when its name is taken.
  fs::remove_all(proc / pid);
  fs::create_directories(proc / pid);
  // The target needn't exist; the link itself carries the loader's path.
  fs::create_symlink("/usr/lib/wine/wine64", proc / pid / "exe");
  orvik::testing::write_text(proc / pid / "cmdline", arg + '\0');
  // Entries in environ end with a zero byte. That byte is added as a string of length one, because
  // a "\0" literal would be read as empty text. WINEPREFIX comes second, so a reader that looks at
  // the first entry alone misses it.
  orvik::testing::write_text(proc / pid / "environ", "HOME=/home/ann" + std::string(1, '\0') +
                                                         "WINEPREFIX=" + prefix.string() + '\0');
}

// The probes as shipped read the process list themselves: Steam for Windows and the game it
// started are seen in the prefix only through the WINEPREFIX of their environments. Steam's
// restart waits while Steam runs; a game started through Steam is followed while it runs.
TEST_F(SignedIn, TheShippedProbesSeeSteamAndItsGameInThePrefix) {
  const fs::path proc = w.t / "proc";
  const std::string steam = "C:\\Program Files (x86)\\Steam\\steam.exe";
  fake_process(proc, "20", steam, w.t / "another prefix");
  struct Polls {
    // Atomic because the sleeps run in the background while the test reads the counts.
    std::atomic<int> restart_waits = 0;
    std::atomic<int> game_waits = 0;
  };
  auto polls = std::make_shared<Polls>();
  // Replaces the fixture's hooks as a whole: the empty probes bring back the shipped ones, which
  // read the folder given as proc, and just the sleeps are the test's own. The sources are carried
  // over, so Wine is still looked for in the tools folder.
  w.hooks = WineHooks{.sources = w.hooks.sources,
                      .setup = {},
                      .steam_running = {},
                      .restart_poll = {.found = {},
                                       .sleep =
                                           [polls, proc](auto) {
                                             // Steam has shut down after two looks.
                                             if (++polls->restart_waits == 2) {
                                               // Removed during the second wait, so the third look
                                               // finds Steam gone and the count stays at 2.
                                               fs::remove_all(proc / "20");
                                             }
                                           }},
                      .game_poll = {.found = {},
                                    .sleep =
                                        [polls, proc](auto) {
                                          // The game ends in the same way during its third wait,
                                          // which gives the 3 checked at the end.
                                          if (++polls->game_waits == 3) {
                                            fs::remove_all(proc / "30");
                                          }
                                        }},
                      .proc = proc};
  // Another prefix's Steam (Proton's, say) is not ours.
  EXPECT_FALSE(w.support().steam_running());
  fake_process(proc, "20", steam, w.prefix);
  EXPECT_TRUE(w.support().steam_running());

  instances::Instance main = instance_in(w, false);
  WineLaunch launch = w.support().start_game(main, true, {});
  ASSERT_NE(notice_of(launch), nullptr);
  EXPECT_TRUE(
      notice_of(launch)->text.ends_with("Steam is restarting to install GD (~250 MB). "
                                        "Press Play again when it's done"))
      << notice_of(launch)->text;
  // This wake-up comes when the restart is over, so the count of waits is final when it is
  // compared.
  ASSERT_TRUE(w.wakes.wait_for(1));
  EXPECT_EQ(polls->restart_waits, 2);

  // The restart removed this process and nothing put it back, so without this line the next press
  // would find no Steam running.
  fake_process(proc, "20", steam, w.prefix);
  const launch::wine::SteamLibrary library = launch::wine::SteamLibrary::in_prefix(w.prefix);
  w.t.write(library.steamapps / "appmanifest_322170.acf",
            "\"AppState\"\n{\n\t\"appid\"\t\t\"322170\"\n\t\"StateFlags\"\t\t\"4\"\n}\n");
  w.t.write(library.steamapps / "common/Geometry Dash/GeometryDash.exe", "steam's exe");
  // In place before the press, so the first look already finds the game. Its path lies in the
  // library of this prefix, as it would for a game that Steam started.
  fake_process(proc, "30",
               "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Geometry "
               "Dash\\GeometryDash.exe",
               w.prefix);
  Wakes exits;
  launch = w.support().start_game(main, true, exits.waker());
  auto* started = std::get_if<WineLaunch::Started>(&launch.value);
  ASSERT_NE(started, nullptr);
  ASSERT_TRUE(started->game) << started->game.error().message();
  ASSERT_TRUE(exits.wait_for(1));
  EXPECT_EQ(polls->game_waits, 3);
}

// Started from a shell with its Linux path, Steam for Windows shows that path in its command
// line. Missed, every Play press would start Steam again.
TEST_F(SignedIn, SteamStartedByItsLinuxPathIsSeenAndPlayGoesOn) {
  const fs::path proc = w.t / "proc";
  // Emptied so that the shipped probe reads the folder below; the fixture's hook would say yes
  // whatever the command line held.
  w.hooks.steam_running = {};
  w.hooks.proc = proc;
  // The same program as in the test above, but with forward slashes and the prefix's full path in
  // place of C:.
  fake_process(proc, "20", (w.prefix / "drive_c/Program Files (x86)/Steam/steam.exe").string(),
               w.prefix);
  EXPECT_TRUE(w.support().steam_running());

  Wakes exits;
  instances::Instance main = instance_in(w, false);
  WineLaunch launch = w.support().start_game(main, false, exits.waker());
  auto* started = std::get_if<WineLaunch::Started>(&launch.value);
  // On failure the notice is printed, since a Steam that was missed would show up here as a
  // request to start it.
  ASSERT_NE(started, nullptr) << (notice_of(launch) ? said(*notice_of(launch)) : "no notice");
  ASSERT_TRUE(started->game) << started->game.error().message();
  ASSERT_TRUE(exits.wait_for(1));
  EXPECT_TRUE(game_ran());
}

}  // namespace
}  // namespace orvik::app
