#include "launch/wine/steam.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "../../platform/stand_in.h"
#include "../../steam/temp_tree.h"
#include "launch/wine/compatibility.h"
#include "launch/wine/steam_library.h"

namespace orvik::launch::wine {
namespace {

namespace fs = std::filesystem;
using orvik::fixtures::TempTree;
using orvik::testing::read_text;
using orvik::testing::WineCall;
using orvik::testing::WineScript;
using Args = std::vector<std::string>;

constexpr std::string_view kNull = "/dev/null /dev/null /dev/null";

// Members are initialised in the order they are declared: stand_in needs t, and steam needs both.
struct Prefix {
  TempTree t;
  orvik::testing::WineStandIn stand_in;
  WineSteam steam;

  // With signal_start, the Steam stand-in writes to a fifo once it has logged its call, so
  // wait_for_steam waits for a spawned Steam without sleeping.
  explicit Prefix(WineScript script = {}, bool signal_start = false)
      : stand_in(stand_in_for(t, std::move(script), signal_start)),
        steam{stand_in.wine(), t / "data/wine"} {
    // As wineboot and the installer leave it.
    t.mkdir(steam.steam_folder());
  }

  fs::path fifo() const { return t / "started"; }

  // Each start writes one line, and two starts can land in one open of the fifo, so this
  // counts lines rather than opens.
  void wait_for_steam() const {
    // Counts the starts awaited so far, not those of this call. If two lines arrive in the first
    // open, seen is 2 and awaited 1; the next call makes awaited 2 and returns at once, where
    // another open would wait for a writer that never comes.
    ++starts_awaited_;
    while (starts_seen_ < starts_awaited_) {
      // Opening a fifo for reading blocks until someone opens it for writing; this is the actual
      // wait.
      int fd = ::open(fifo().c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      char buffer[64];
      ssize_t n = 0;
      // A read gives 0 once the last writer has closed its end, which leads back to the check of
      // the outer loop.
      while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        starts_seen_ += static_cast<int>(std::count(buffer, buffer + n, '\n'));
      }
      ::close(fd);
    }
  }

 private:
  mutable int starts_awaited_ = 0;
  mutable int starts_seen_ = 0;

  // Static because it runs while the members are still being initialised, before steam exists.
  static orvik::testing::WineStandIn stand_in_for(const TempTree& t, WineScript script,
                                                  bool signal_start) {
    if (signal_start) {
      // The fifo must be there before any script runs: the shell's redirection would otherwise
      // create a plain file, and opening that doesn't wait.
      EXPECT_EQ(::mkfifo((t / "started").c_str(), 0600), 0);
      // This replaces whatever steam command the caller's script had.
      script.steam = "echo started > '" + (t / "started").native() + "'";
    }
    return orvik::testing::write_wine_stand_in(t / "wine", script);
  }
};

// The default for overrides is what the log shows for a call that was given none.
void expect_wine_call(const WineCall& call, const WineSteam& steam, const fs::path& dir,
                      const Args& args, std::string_view overrides = "-") {
  SCOPED_TRACE(args.empty() ? "" : args[0]);
  EXPECT_EQ(call.program, "wine");
  EXPECT_EQ(call.dir, dir.native());
  EXPECT_EQ(call.prefix, steam.prefix.native());
  EXPECT_EQ(call.debug, "-all");
  EXPECT_EQ(call.overrides, overrides);
  EXPECT_EQ(call.streams, kNull);
  EXPECT_EQ(call.args, args);
}

TEST(WineSteam, PrefixInstallerAndWindowFixCommands) {
  Prefix p;
  ASSERT_TRUE(p.steam.create_prefix());
  EXPECT_TRUE(fs::exists(p.steam.prefix / "system.reg"));
  ASSERT_TRUE(p.steam.run_steam_setup());
  EXPECT_TRUE(p.steam.is_steam_installed());
  ASSERT_TRUE(p.steam.install_window_fix());
  std::vector<WineCall> calls = p.stand_in.calls();
  // One call each for wineboot, wineserver and the installer, then one reg call per override row.
  ASSERT_EQ(calls.size(), 5u);
  // wineboot runs in the folder above the prefix, the later commands inside it.
  expect_wine_call(calls[0], p.steam, p.t / "data", {"wineboot", "-u"}, "mscoree,mshtml=");
  // With -w wineserver returns only when the prefix's server has ended, so wineboot's work is
  // finished before the next step.
  EXPECT_EQ(calls[1].program, "wineserver");
  EXPECT_EQ(calls[1].args, (Args{"-w"}));
  EXPECT_EQ(calls[1].prefix, p.steam.prefix.native());
  EXPECT_EQ(calls[1].debug, "-");
  EXPECT_EQ(calls[1].streams, kNull);
  expect_wine_call(calls[2], p.steam, p.steam.prefix / "drive_c", {"C:\\SteamSetup.exe", "/S"});
  expect_wine_call(calls[3], p.steam, p.steam.prefix, kProgramOverrides[0].reg_add_args());
  expect_wine_call(calls[4], p.steam, p.steam.prefix, kProgramOverrides[1].reg_add_args());
  EXPECT_TRUE(fs::exists(p.steam.prefix / "drive_c/windows/system32/userenv.dll"));
}

TEST(WineSteam, StartSteamAfterACompleteFixRunsNoRegStep) {
  Prefix p({}, true);
  // Both rows as Wine stores them, with doubled backslashes. Finding them is what lets start_steam
  // skip reg.
  p.t.write("data/wine/user.reg",
            "[Software\\\\Wine\\\\AppDefaults\\\\steamwebhelper.exe\\\\DllOverrides]\n"
            "\"userenv\"=\"native,builtin\"\n\n"
            "[Software\\\\Wine\\\\AppDefaults\\\\GeometryDash.exe\\\\DllOverrides]\n"
            "\"gameoverlayrenderer\"=\"\"\n");
  ASSERT_TRUE(p.steam.start_steam());
  // Without this the log might be read before the spawned Steam has written to it.
  p.wait_for_steam();
  std::vector<WineCall> calls = p.stand_in.calls();
  ASSERT_EQ(calls.size(), 1u);
  expect_wine_call(calls[0], p.steam, p.steam.steam_folder(),
                   {std::string(kSteamExe), "-cef-disable-gpu", "-cef-disable-gpu-compositing"});
}

TEST(WineSteam, FailedStepsSayHowTheyEnded) {
  struct Case {
    WineScript script;
    std::string text;
  };
  WineScript boot_fails;
  boot_fails.wineboot = "exit 1";
  WineScript boot_killed;
  // The script's shell kills itself, so the step ends by a signal and has no exit status.
  boot_killed.wineboot = "kill -9 $$";
  WineScript server_fails;
  server_fails.wineserver = "exit 4";
  WineScript installer_fails;
  installer_fails.installer = "exit 2";
  const Case cases[] = {
      {boot_fails, "wineboot stopped with exit status: 1"},
      {boot_killed, "wineboot stopped with signal: 9 (SIGKILL)"},
      {server_fails, "wineserver stopped with exit status: 4"},
      {installer_fails, "Steam's installer stopped with exit status: 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Prefix p(c.script);
    auto made = p.steam.create_prefix();
    // The installer runs only if the prefix could be made; otherwise the first error is the one to
    // compare.
    auto result = made ? p.steam.run_steam_setup() : made;
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), c.text);
  }
  WineScript reg_fails;
  reg_fails.reg_add = "exit 5";
  Prefix p(reg_fails);
  auto fixed = p.steam.install_window_fix();
  ASSERT_FALSE(fixed);
  EXPECT_EQ(fixed.error().message(), "wine reg stopped with exit status: 5");
  // There are two rows, so a single call shows that the first failure ended the loop.
  EXPECT_EQ(p.stand_in.calls().size(), 1u) << "the rows after a failure are not added";
}

TEST(WineSteam, GameCommandSetsOverridesOnlyWhenNeeded) {
  Prefix p;
  fs::path game = p.t.mkdir("game");
  platform::Command c = p.steam.game_command(game);
  EXPECT_EQ(c.program, p.steam.wine);
  EXPECT_EQ(c.dir, game);
  // The path is relative to the command's folder, which is the game's own.
  EXPECT_EQ(c.args, (Args{"./GeometryDash.exe"}));
  using Env = std::vector<std::pair<std::string, std::string>>;
  Env env = {{"WINEPREFIX", p.steam.prefix.native()},
             {"WINEDEBUG", "-all"},
             {"SteamAppId", "322170"},
             {"SteamGameId", "322170"}};
  EXPECT_EQ(c.env, env);
  // The file's presence alone makes the difference; the command is built anew each time and looks
  // in the folder again.
  p.t.write("game/xinput1_3.dll", "");
  // The lists are compared in order, so the override has to come last. "n,b" lets Wine try the
  // native DLL in the folder before its builtin one.
  env.emplace_back("WINEDLLOVERRIDES", "xinput1_3=n,b");
  EXPECT_EQ(p.steam.game_command(game).env, env);
}

TEST(WineSteam, SignedInFollowsTheActiveUserLine) {
  struct Case {
    std::string_view output;
    bool signed_in;
  };
  const Case cases[] = {
      {"\nHKEY_CURRENT_USER\\Software\\Valve\\Steam\\ActiveProcess\n"
       "    ActiveUser    REG_DWORD    0x1a2b3c\n\n",
       true},
      {"    ActiveUser    REG_DWORD    0x0\n", false},
      {"ActiveUser REG_DWORD 0X1A\n", false},
      {"ActiveUser REG_DWORD 1234\n", false},
      {"ActiveUser REG_DWORD 0x100000000\n", false},
      {"ActiveUser REG_DWORD 0x+ff\n", true},
      {"ActiveUser REG_DWORD 0x\n", false},
      {"activeuser REG_DWORD 0x1\n", false},
      {"ActiveUser 0x1\n", false},
      // The first line that counts decides.
      {"ActiveUser REG_DWORD 0xzz\nActiveUser REG_DWORD 0x0\nActiveUser REG_DWORD 0x5\n", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(signed_in_in(c.output), c.signed_in) << c.output;

  WineScript script;
  script.reg_query = "    ActiveUser    REG_DWORD    0x7\n";
  Prefix p(script);
  EXPECT_TRUE(p.steam.is_steam_signed_in());
  std::vector<WineCall> calls = p.stand_in.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (Args{"reg", "query", "HKCU\\Software\\Valve\\Steam\\ActiveProcess",
                                 "/v", "ActiveUser"}));
  EXPECT_EQ(calls[0].dir, p.steam.prefix.native());
  // A Wine that can't be started counts as not signed in.
  const WineSteam missing{"/nonexistent/wine", p.steam.prefix};
  EXPECT_FALSE(missing.is_steam_signed_in());
}

TEST(WineSteam, LinkSaveChoosesTheUserAndKeepsARealSave) {
  struct Case {
    std::string_view name;
    std::vector<std::string> users;
    std::optional<std::string_view> user;
    std::string chosen;
  };
  // USER's folder is taken if it exists, else the first other folder that isn't Public, else
  // USER's name even without a folder. Byte order puts capitals first, so of "zed", "Ann" and
  // "bob" it is "Ann".
  const Case cases[] = {
      {"USER's folder", {"Public", "ann", "bob"}, "bob", "bob"},
      {"USER without a folder: the other user", {"Public", "steamuser"}, "ann", "steamuser"},
      {"first by byte order", {"Public", "zed", "Ann", "bob"}, "nobody", "Ann"},
      {"only Public: USER's name", {"Public"}, "ann", "ann"},
      {"no USER", {"Public", "steamuser"}, std::nullopt, "steamuser"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prefix p;
    for (const auto& u : c.users) p.t.mkdir(p.steam.prefix / "drive_c/users" / u);
    fs::path save = p.t / "data/instances/a/save";
    ASSERT_TRUE(p.steam.link_save(save, c.user));
    fs::path target = p.steam.prefix / "drive_c/users" / c.chosen / "AppData/Local/GeometryDash";
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_EQ(fs::read_symlink(target), save);
    // Nobody made the save folder before: link_save has to create it as well, or the link would
    // lead nowhere.
    EXPECT_TRUE(fs::is_directory(save));
  }

  // A real save is moved aside once; later links replace the link only.
  Prefix p;
  fs::path local = p.steam.prefix / "drive_c/users/ann/AppData/Local";
  p.t.write(local / "GeometryDash/CCGameManager.dat", "real save");
  // The first call finds a real folder and moves it aside; the second finds only a link, which it
  // may replace.
  ASSERT_TRUE(p.steam.link_save(p.t / "a/save", "ann"));
  ASSERT_TRUE(p.steam.link_save(p.t / "b/save", "ann"));
  EXPECT_EQ(fs::read_symlink(local / "GeometryDash"), p.t / "b/save");
  EXPECT_EQ(read_text(local / "GeometryDash.before-orvik/CCGameManager.dat"), "real save");

  // The place for the real save is taken: nothing is linked, nothing is lost.
  fs::remove(local / "GeometryDash");
  // The link had to be removed first, or this write would have gone through it into the save of
  // "b".
  p.t.write(local / "GeometryDash/CCGameManager.dat", "second real save");
  auto linked = p.steam.link_save(p.t / "c/save", "ann");
  // Moving the second save aside would overwrite the first, so link_save gives up and leaves both
  // where they are.
  ASSERT_FALSE(linked);
  EXPECT_EQ(read_text(local / "GeometryDash/CCGameManager.dat"), "second real save");
  EXPECT_EQ(read_text(local / "GeometryDash.before-orvik/CCGameManager.dat"), "real save");
}

TEST(WineSteam, OnlySteamForWindowsInThisPrefixCounts) {
  using platform::host::ProcessInfo;
  const fs::path prefix = "/home/a/.local/share/orvik/wine";
  const std::string proton_prefix = "/home/a/.steam/steam/steamapps/compatdata/322170/pfx";
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> wine_prefix;
    bool running;
  };
  // Two things have to agree: the program is named steam.exe, in any letter case, and the process
  // belongs to this prefix. The shim cases fail on the prefix, the last two on the name.
  const Case cases[] = {
      {{"C:\\Program Files (x86)\\Steam\\steam.exe", "-silent"}, prefix.native(), true},
      {{"C:\\Program Files (x86)\\Steam\\STEAM.EXE"}, prefix.native(), true},
      // Started from a shell: the Linux path, in one argument for all its spaces.
      {{(prefix / "drive_c/Program Files (x86)/Steam/steam.exe").string()}, prefix.native(), true},
      // Proton's steam.exe shim, for this game or any other: another prefix.
      {{"c:\\windows\\system32\\steam.exe", "Z:\\games\\GeometryDash.exe"}, proton_prefix, false},
      {{"C:\\windows\\system32\\steam.exe", "Z:\\other\\game.exe"},
       "/home/a/.steam/steam/steamapps/compatdata/570/pfx",
       false},
      // An environment that can't be read, or names no prefix: Wine's default one.
      {{"C:\\Program Files (x86)\\Steam\\steam.exe"}, std::nullopt, false},
      {{"/home/a/steam.exe.bak"}, prefix.native(), false},
      {{"/home/a/.steam/ubuntu12_32/steam"}, prefix.native(), false},
  };
  for (const Case& c : cases) {
    const ProcessInfo process{.executable = "/usr/lib/wine/wine64",
                              .args = c.args,
                              .cwd = "/",
                              .environment_read = c.wine_prefix.has_value(),
                              .wine_prefix = c.wine_prefix};
    std::vector<ProcessInfo> list = {process};
    EXPECT_EQ(wine_steam_running_in(list, prefix), c.running) << c.args[0];
  }
  EXPECT_FALSE(wine_steam_running_in({}, prefix));
}

TEST(WineSteam, RestartStartsSteamEvenWhenItNeverEndsAndAlwaysCallsBack) {
  Prefix p({}, true);
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  int probes = 0;
  int sleeps = 0;
  // The comma counts the probe and then answers true, so Steam seems never to end.
  ProcessPoll poll{.found = [&] { return ++probes, true; },
                   .sleep =
                       [&](std::chrono::milliseconds d) {
                         EXPECT_EQ(d, std::chrono::seconds(1));
                         ++sleeps;
                       }};
  // The work goes on after this call returns, and the callback may come from another thread, hence
  // the lock around done.
  p.steam.restart_steam(
      [&] {
        std::lock_guard lock(m);
        done = true;
        cv.notify_all();
      },
      poll);
  // The shutdown request runs to its end, then Steam is started again.
  p.wait_for_steam();  // the shutdown
  p.wait_for_steam();  // the new start
  {
    std::unique_lock lock(m);
    // The condition is checked before waiting, so a callback that came earlier isn't missed.
    cv.wait(lock, [&] { return done; });
  }
  // One probe and one sleep of a second, 60 times: after a minute restart_steam stops waiting and
  // starts Steam anyway.
  EXPECT_EQ(probes, 60);
  EXPECT_EQ(sleeps, 60);
  std::vector<WineCall> calls = p.stand_in.calls();
  // Not exactly two: user.reg lacks the override rows here, so starting Steam may add reg calls in
  // between. Only the first and the last call are certain.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.front().args, (Args{std::string(kSteamExe), "-shutdown"}));
  EXPECT_EQ(calls.back().args[0], std::string(kSteamExe));
  EXPECT_EQ(calls.back().args[1], "-cef-disable-gpu");
}

TEST(WineSteam, ThroughSteamPlacesTheInstanceAsksSteamAndFollowsTheGame) {
  Prefix p({}, true);
  fs::path game = p.t.mkdir("instance/game");
  p.t.write("instance/game/GeometryDash.exe", "exe");
  // The one user folder there is, so the save link has to end up in it.
  p.t.mkdir(p.steam.prefix / "drive_c/users/steamuser");
  std::mutex m;
  std::condition_variable cv;
  int notified = 0;
  int probes = 0;
  auto started = GameProcess::start_through_steam(
      p.steam, game, "Main", p.t / "instance/save",
      [&] {
        std::lock_guard lock(m);
        ++notified;
        cv.notify_all();
      },
      ProcessPoll{.found = [&] { return ++probes <= 2; }, .sleep = [](auto) {}});
  ASSERT_TRUE(started) << started.error().message();
  p.wait_for_steam();
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return notified > 0; });
    // The end of the game must be reported once, not at each probe.
    EXPECT_EQ(notified, 1);
  }
  // By the time the callback runs, the process must already count as ended.
  EXPECT_TRUE(started->has_exited());
  EXPECT_EQ(probes, 3);
  SteamLibrary library = SteamLibrary::in_prefix(p.steam.prefix);
  EXPECT_EQ(read_text(library.steamapps / kGamePlace / ".orvik-instance"), "Main");
  EXPECT_TRUE(
      fs::is_symlink(p.steam.prefix / "drive_c/users/steamuser/AppData/Local/GeometryDash"));
  std::vector<WineCall> calls = p.stand_in.calls();
  ASSERT_EQ(calls.size(), 3u);  // two overrides, then the request
  expect_wine_call(calls[2], p.steam, p.steam.steam_folder(),
                   {std::string(kSteamExe), "-applaunch", "322170"});
}

TEST(WineSteam, ThroughSteamStopsAtAFailedSaveLink) {
  Prefix p;
  fs::path game = p.t.mkdir("instance/game");
  p.t.write("instance/game/GeometryDash.exe", "exe");
  // A file where the save folder should be: link_save can't create it.
  p.t.write("instance/save", "not a folder");
  auto started = GameProcess::start_through_steam(
      p.steam, game, "Main", p.t / "instance/save", [] {},
      ProcessPoll{.found = [] { return false; }, .sleep = [](auto) {}});
  ASSERT_FALSE(started);
  // The save is linked before the game is copied, so a failed link leaves the Steam library
  // untouched.
  EXPECT_FALSE(fs::exists(SteamLibrary::in_prefix(p.steam.prefix).steamapps / kGamePlace));
  for (const WineCall& call : p.stand_in.calls()) {
    EXPECT_NE(call.args.front(), std::string(kSteamExe)) << "Steam was asked";
  }
}

}  // namespace
}  // namespace orvik::launch::wine
