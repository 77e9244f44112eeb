/*
 * Exercises starting the game and noticing its end, with shell scripts in place of the game,
 * Proton and the Steam runtime. A recorder script writes its working directory, arguments and
 * environment to a log; a test has to wait for the exit callback before it reads that log, because
 * the process runs on its own. The Proton tests build Steam libraries in temporary trees, look the
 * tools up there, turn an environment and an instance into a launch request, and compare the
 * request or its command with exact values.
 */
#include "launch/game_process.h"

#include <gtest/gtest.h>

#include <thread>

#include "../platform/stand_in.h"
#include "../support/counting_waker.h"
#include "../steam/temp_tree.h"
#include "app/play.h"

namespace orvik::launch {
namespace {

namespace fs = std::filesystem;
using orvik::fixtures::TempTree;
using orvik::testing::read_text;
using orvik::testing::write_script;

using Ends = orvik::testing::CountingWaker;

// A script that records where it ran, its arguments and its environment, then ends with code.
void recorder(const fs::path& path, const fs::path& log, std::string_view end = "exit 0") {
  // The braces send all the output to one log, and the redirect truncates it, so a log holds just
  // the last recorder that ran. Arguments get the prefix arg: so that lines_with can tell them
  // from the pwd line, which starts with a slash, and from the NAME=value lines.
  write_script(path, "{ pwd; for a in \"$@\"; do echo \"arg:$a\"; done; env; } > '" + log.native() +
                         "'\n" + std::string(end) + "\n");
}

// Keeps the matching lines in order and with duplicates, so comparing the result with a
// one-element vector also proves that the line occurs exactly once.
std::vector<std::string> lines_with(const std::string& text, std::string_view start) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(start)) lines.push_back(line);
  }
  return lines;
}

TEST(GameProcess, WatchSetsTheFlagOnceForEveryKindOfEnd) {
  // A clean exit, an error code and a death by signal ($$ is the script's own process id) must
  // look the same to the caller.
  for (std::string_view end : {"exit 0", "exit 3", "kill -9 $$"}) {
    SCOPED_TRACE(end);
    TempTree t;
    write_script(t / "game", std::string(end) + "\n");
    Ends ends;
    platform::Command c;
    c.program = t / "game";
    auto game = GameProcess::watch(c, ends.waker());
    ASSERT_TRUE(game) << game.error().message();
    ASSERT_TRUE(ends.wait_for(1));
    // Read right after the callback has been counted, so the flag has to be set before the
    // callback is made.
    EXPECT_TRUE(game->has_exited());
    // The watcher is done with the callback once the flag is set and it was called.
    EXPECT_EQ(ends.count(), 1);
  }
}

// The error comes back from watch itself and the callback is not made, so a caller that gets an
// error must not wait for an end.
TEST(GameProcess, ASpawnFailureStartsNothing) {
  Ends ends;
  platform::Command c;
  c.program = "/nonexistent/game";
  auto game = GameProcess::watch(c, ends.waker());
  ASSERT_FALSE(game);
  EXPECT_EQ(game.error().message(), "No such file or directory (os error 2)");
  EXPECT_EQ(ends.count(), 0);
}

TEST(GameProcess, SteamWaiterFollowsTheGameThroughTheProcessList) {
  struct Case {
    std::string_view name;
    std::vector<bool> answers;  // then "gone" for ever
    int probes;
    int sleeps;
  };
  // The counts fit a search that sleeps after each miss, followed by a loop that probes again and
  // sleeps while the game is still there. Here 60 misses give 60 sleeps, the first hit gives none,
  // two more hits give 2 and the last probe finds it gone: 64 probes, 62 sleeps.
  std::vector<bool> late(60, false);
  late.insert(late.end(), {true, true, true});
  // The search gives up after 120 misses, which at 500 ms a sleep is one minute.
  std::vector<bool> never(120, false);
  const Case cases[] = {
      {"not found 60 times, found 3, gone", late, 64, 62},
      {"never shows up", never, 120, 120},
      {"found at once, then gone", {true}, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int probes = 0;
    std::vector<std::chrono::milliseconds> sleeps;
    ProcessPoll poll{.found =
                         [&] {
                           // Counts the probe and uses its old number as the index; past the end
                           // of answers the result is false, which ends the wait.
                           std::size_t i = static_cast<std::size_t>(probes++);
                           return i < c.answers.size() && c.answers[i];
                         },
                     .sleep = [&](std::chrono::milliseconds d) { sleeps.push_back(d); }};
    follow_steam_game(poll);
    EXPECT_EQ(probes, c.probes);
    ASSERT_EQ(static_cast<int>(sleeps.size()), c.sleeps);
    for (auto d : sleeps) EXPECT_EQ(d, std::chrono::milliseconds(500));
  }
}

TEST(GameProcess, MacAppStartsFromItsFolderWithTheAppId) {
  TempTree t;
  fs::path app = t / "game/Geometry Dash.app/Contents/MacOS/Geometry Dash";
  fs::create_directories(app.parent_path());
  recorder(app, t / "run.log");
  // As downloaded: not runnable yet.
  fs::permissions(app, static_cast<fs::perms>(0644));
  Ends ends;
  // Mode 0644 has no execute bit, so the script can run only if start_mac sets one first.
  auto game = GameProcess::start_mac(t / "game", ends.waker());
  ASSERT_TRUE(game) << game.error().message();
  ASSERT_TRUE(ends.wait_for(1));
  std::string log = read_text(t / "run.log");
  // The pwd line must be the game folder that was passed in, not the folder of the executable
  // inside the bundle.
  EXPECT_EQ(lines_with(log, "/"), std::vector<std::string>{(t / "game").native()});
  EXPECT_EQ(lines_with(log, "SteamAppId="), std::vector<std::string>{"SteamAppId=322170"});

  auto missing = GameProcess::start_mac(t / "empty", ends.waker());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "No such file or directory (os error 2)");
}

// A fake Steam folder with an instance beside it. The order of the members matters: t comes first
// because the paths after it are built from it, and steam comes before the two tool folders for
// the same reason. The constructor makes the Proton folder without its script and no runtime
// folder at all, so a test adds what it needs through with_proton and with_runtime.
struct ProtonSteam {
  TempTree t;
  fs::path steam = t / "steam";
  fs::path log = t / "run.log";
  fs::path proton_dir = steam / "steamapps/common/Proton - Experimental";
  fs::path runtime_dir = steam / "steamapps/common/SteamLinuxRuntime_4";
  fs::path game = t / "instance/game";

  ProtonSteam() {
    t.mkdir("instance/game");
    t.mkdir("steam/steamapps/common/Proton - Experimental");
  }
  void with_proton() const { recorder(proton_dir / "proton", log); }
  void with_runtime() const {
    fs::create_directories(runtime_dir);
    recorder(runtime_dir / "_v2-entry-point", log);
  }
  // Starts the request, waits for its end and returns the log. A failed start comes back as text
  // beginning with "failed: ", which has none of the prefixes the tests look for, so their
  // comparisons fail instead of reading a log that was not written. EXPECT is used for the wait
  // because gtest's ASSERT macros need a function returning void.
  std::string run(const LaunchRequest& request, bool write_app_id) const {
    Ends ends;
    auto started = GameProcess::start(request, write_app_id, ends.waker());
    if (!started) return "failed: " + started.error().message();
    EXPECT_TRUE(ends.wait_for(1));
    return read_text(log);
  }
};

TEST(Proton, FindsProtonAndRuntimeOnlyWithTheirScripts) {
  ProtonSteam s;
  EXPECT_FALSE(find_proton(s.steam)) << "a Proton folder without its script";
  EXPECT_FALSE(find_runtime(s.steam));
  s.with_proton();
  s.t.mkdir("steam/steamapps/common/SteamLinuxRuntime_4");
  EXPECT_EQ(find_proton(s.steam), s.proton_dir);
  EXPECT_FALSE(find_runtime(s.steam));
  s.with_runtime();
  EXPECT_EQ(find_runtime(s.steam), s.runtime_dir);
}

// Steam's own folder and two more libraries that libraryfolders.vdf lists; each case puts tool
// folders into them, with or without the file that makes the tool usable.
TEST(Proton, LookedForInEveryLibrarySteamsOwnFirst) {
  struct Tool {
    int library;  // 0 Steam's own, 1 and 2 the listed ones
    const char* folder;
    bool file = true;
  };
  struct Case {
    const char* what;
    std::vector<Tool> tools;
    int proton;   // the library it is found in, -1 for none
    int runtime;  // the same for the runtime
  };
  const char* kProton = "Proton - Experimental";
  const char* kRuntime = "SteamLinuxRuntime_4";
  const Case cases[] = {
      {"one library", {{0, kProton}, {0, kRuntime}}, 0, 0},
      {"the tools in a second library", {{2, kProton}, {1, kRuntime}}, 2, 1},
      {"Steam's own first", {{1, kProton}, {0, kProton}, {2, kRuntime}, {0, kRuntime}}, 0, 0},
      {"a folder without its file is passed over",
       {{0, kProton, false}, {1, kProton}, {0, kRuntime, false}, {2, kRuntime}},
       1,
       2},
      {"only folders without their files", {{1, kProton, false}, {1, kRuntime, false}}, -1, -1},
      {"another Proton does not count", {{1, "Proton 9.0"}, {1, "Proton - Hotfix"}}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree t;
    // The position in this vector is the library number used in the table.
    const std::vector<fs::path> libraries{t.mkdir("Steam"), t.mkdir("LibA"), t.mkdir("LibB")};
    // Lists LibA and LibB but not Steam's own folder, so the rows that expect library 0 show that
    // it is searched without being listed.
    t.write("Steam/steamapps/libraryfolders.vdf",
            "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\"" + libraries[1].string() +
                "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\"" + libraries[2].string() +
                "\"\n\t}\n}\n");
    for (const Tool& tool : c.tools) {
      const fs::path folder = libraries[tool.library] / "steamapps/common" / tool.folder;
      fs::create_directories(folder);
      if (tool.file) {
        // Any folder but the runtime gets a proton script. The "Proton 9.0" row therefore has a
        // complete tool and is still refused, because of its folder name.
        const char* file = std::string_view(tool.folder) == kRuntime ? "_v2-entry-point" : "proton";
        t.write(fs::relative(folder / file, t.root()), "");
      }
    }
    // Turns a library number into the expected path; -1 becomes an empty optional, which equals a
    // search that found nothing.
    auto in = [&](int library, const char* folder) -> std::optional<fs::path> {
      if (library < 0) return std::nullopt;
      return libraries[library] / "steamapps/common" / folder;
    };
    EXPECT_EQ(find_proton(libraries[0]), in(c.proton, kProton));
    EXPECT_EQ(find_runtime(libraries[0]), in(c.runtime, kRuntime));
  }
}

// The game in one library, Proton in another: a linked instance runs in the prefix beside the
// game, with the Proton found elsewhere.
TEST(Proton, GameAndToolInDifferentLibraries) {
  TempTree t;
  const fs::path steam = t.mkdir("Steam");
  const fs::path games = t.mkdir("Games");
  const fs::path tools = t.mkdir("Tools");
  // Bare path pairs without the enclosing blocks are enough for the libraries to be found.
  t.write("Steam/steamapps/libraryfolders.vdf", "\"path\" \"" + games.string() +
                                                    "\"\n\"path\" \"" + tools.string() + "\"\n");
  t.write("Games/steamapps/appmanifest_322170.acf", "\"installdir\" \"Geometry Dash\"\n");
  t.write("Tools/steamapps/common/Proton - Experimental/proton", "");
  t.write("Tools/steamapps/common/SteamLinuxRuntime_4/_v2-entry-point", "");

  app::LaunchEnvironment env;
  env.steam = steam;
  env.proton = find_proton(steam);
  env.runtime = find_runtime(steam);
  // Has to run after steam is set and before the request is made: it finds the library that holds
  // the game's manifest, here Games, and the prefix path is built from that.
  env.read_steam_library();
  instances::InstanceConfig config;
  config.linked = true;
  auto inst = instances::Instance::make(*InstanceName::from_str("Steam"), config, t / "instance");
  auto request = app::proton_request(env, inst, true);
  ASSERT_TRUE(request);
  // The test creates no compatdata folder, so the path follows from the game's library and not
  // from a folder found on disk.
  EXPECT_EQ(request->compat_data, games / "steamapps/compatdata/322170");
  EXPECT_EQ(request->proton, tools / "steamapps/common/Proton - Experimental");
  EXPECT_EQ(request->runtime, tools / "steamapps/common/SteamLinuxRuntime_4");
  EXPECT_EQ(request->steam, steam);
}

// The refresh finds the game through the library list kept from one refresh to the next, which
// reads Steam's list again only once it changed.
TEST(Proton, TheRefreshFindsTheGameThroughTheKeptLibraryList) {
  TempTree t;
  const fs::path steam = t.mkdir("Steam");
  const fs::path games = t.mkdir("Games");
  t.write("Games/steamapps/appmanifest_322170.acf", "\"installdir\" \"Geometry Dash\"\n");
  app::LaunchEnvironment env;
  env.steam = steam;
  // This reader ignores its argument and returns a fixed list. As no libraryfolders.vdf is written
  // here, Games can be found only if the lookup goes through env.libraries.
  env.libraries = steam::SteamLibraryList([&](const fs::path&) {
    return std::vector<fs::path>{steam, games};
  });
  env.read_steam_library();
  EXPECT_EQ(env.game_library, games);
}

TEST(Proton, CommandLineFolderAndEnvironment) {
  ProtonSteam s;
  s.with_proton();
  s.with_runtime();
  // Neither pfx-data nor its parent proton exists yet, so the check for the directory after the
  // run shows that start creates the whole path. The runtime is left unset for the first half.
  LaunchRequest request{.proton = s.proton_dir,
                        .steam = s.steam,
                        .game = s.game,
                        .compat_data = s.t / "instance/proton/pfx-data"};
  using Env = std::vector<std::pair<std::string, std::string>>;
  const Env env = {{"STEAM_COMPAT_DATA_PATH", request.compat_data.native()},
                   {"STEAM_COMPAT_CLIENT_INSTALL_PATH", s.steam.native()},
                   {"SteamAppId", "322170"},
                   {"SteamGameId", "322170"},
                   {"STEAM_COMPAT_APP_ID", "322170"}};
  // Vectors compare in order, so the order of the variables is part of what is checked; the
  // override added further down has to come last.
  EXPECT_EQ(proton_command(request).env, env);

  // Without a runtime, Proton's own script.
  std::string log = s.run(request, true);
  EXPECT_EQ(lines_with(log, "arg:"),
            (std::vector<std::string>{"arg:run", "arg:./GeometryDash.exe"}));
  EXPECT_EQ(lines_with(log, "/"), std::vector<std::string>{s.game.native()});
  // The equals sign in the prefix keeps out variables whose names merely begin with k.
  for (const auto& [k, v] : env)
    EXPECT_EQ(lines_with(log, k + "="), std::vector<std::string>{k + "=" + v});
  // The game folder holds no XInput DLL yet, and an empty override string leaves the variable out
  // instead of setting it to nothing.
  EXPECT_TRUE(lines_with(log, "WINEDLLOVERRIDES=").empty());
  EXPECT_TRUE(fs::is_directory(request.compat_data));
  EXPECT_EQ(read_text(s.game / "steam_appid.txt"), "322170\n");

  // With the runtime and an XInput DLL in the game folder; an existing app id file stays.
  s.t.write("instance/game/steam_appid.txt", "mine");
  s.t.write("instance/game/XInput9_1_0.dll", "");
  request.runtime = s.runtime_dir;
  Env with_overrides = env;
  with_overrides.emplace_back("WINEDLLOVERRIDES", "xinput9_1_0=n,b");
  EXPECT_EQ(proton_command(request).env, with_overrides);
  log = s.run(request, true);
  // This log comes from the runtime's script, which receives Proton's path as an argument after
  // the lone -- and, being a recorder, doesn't run it. The verb also changes from run to
  // waitforexitandrun, and appears both as the runtime's option and as Proton's argument.
  EXPECT_EQ(lines_with(log, "arg:"),
            (std::vector<std::string>{"arg:--verb=waitforexitandrun", "arg:--",
                                      "arg:" + (s.proton_dir / "proton").native(),
                                      "arg:waitforexitandrun", "arg:./GeometryDash.exe"}));
  EXPECT_EQ(lines_with(log, "WINEDLLOVERRIDES="),
            std::vector<std::string>{"WINEDLLOVERRIDES=xinput9_1_0=n,b"});
  EXPECT_EQ(read_text(s.game / "steam_appid.txt"), "mine");
}

TEST(Proton, NativeWindowsStartFailsAfterTheAppIdFile) {
  TempTree t;
  t.mkdir("game");
  Ends ends;
  // The app id file is written before the start is attempted, so it stays behind after the
  // failure. With false, as in the second call, no file appears.
  auto started = GameProcess::start_windows(t / "game", true, ends.waker());
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message(), "this build can't run on this computer");
  EXPECT_EQ(read_text(t / "game/steam_appid.txt"), "322170\n");
  EXPECT_FALSE(GameProcess::start_windows(t / "game2", false, ends.waker()));
  EXPECT_FALSE(fs::exists(t / "game2/steam_appid.txt"));
}

TEST(Proton, BlockerTexts) {
  // The version is passed for each blocker, but of these four texts it shows up only in the Steam
  // DRM one.
  auto version = gd::GdVersion::from_str("2.206");
  ASSERT_TRUE(version);
  using app::LaunchBlocker;
  EXPECT_EQ(app::launch_blocker_message(LaunchBlocker::NeedsMac, *version),
            "Mac builds don't run on Linux");
  EXPECT_EQ(app::launch_blocker_message(LaunchBlocker::NoSteam, *version), "Steam not found");
  EXPECT_EQ(app::launch_blocker_message(LaunchBlocker::NoProton, *version),
            "Install Proton - Experimental in Steam first");
  EXPECT_EQ(app::launch_blocker_message(LaunchBlocker::SteamDrm, *version),
            "2.206 has Steam DRM, so it runs from Steam's install");
}

TEST(Proton, RequestPicksTheDataFolderAndItsProton) {
  ProtonSteam s;
  s.with_proton();
  auto name = InstanceName::from_str("Main");
  ASSERT_TRUE(name);
  instances::InstanceConfig config;
  instances::Instance inst = instances::Instance::make(*name, config, s.t / "instance");
  // read_steam_library is not called here, so game_library keeps its default. The requests that
  // ask for Steam's data must still find it below env.steam.
  app::LaunchEnvironment env{.steam = s.steam, .proton = s.proton_dir, .runtime = s.runtime_dir};

  auto request = app::proton_request(env, inst, false);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->compat_data, s.t / "instance/proton");
  EXPECT_EQ(request->proton, s.proton_dir);
  EXPECT_EQ(request->runtime, s.runtime_dir);
  EXPECT_EQ(request->game, s.game);
  EXPECT_EQ(request->steam, s.steam);

  // Steam's own data folder of the game, with no tool mapped to it: the start-up Proton.
  fs::path own = s.t.mkdir("steam/steamapps/compatdata/322170");
  request = app::proton_request(env, inst, true);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->compat_data, own);
  EXPECT_EQ(request->proton, s.proton_dir);

  // A tool mapped to that app id replaces it, with its own runtime (none here).
  s.t.write("steam/compatibilitytools.d/custom/compatibilitytool.vdf",
            "\"compatibilitytools\" { \"compat_tools\" { \"Custom\" { } } }\n");
  s.t.write("steam/compatibilitytools.d/custom/proton", "");
  // The mapping leads from app id 322170 to the name Custom, which is the key in
  // compatibilitytool.vdf and not the folder name; the request has to end up at the folder custom
  // that holds that file.
  s.t.write("steam/config/config.vdf",
            "\"InstallConfigStore\"\n{\n\"CompatToolMapping\"\n{\n\"322170\"\n{\n"
            "\"name\" \"Custom\"\n}\n}\n}\n");
  request = app::proton_request(env, inst, true);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->proton, s.steam / "compatibilitytools.d/custom");
  // env.runtime is still set, so this shows that the start-up runtime is not carried over to a
  // mapped tool.
  EXPECT_EQ(request->runtime, std::nullopt);

  // No Proton found at start-up and no Steam data: nothing to start with.
  app::LaunchEnvironment bare{.steam = s.steam};
  EXPECT_FALSE(app::proton_request(bare, inst, false));
  EXPECT_FALSE(app::proton_request(app::LaunchEnvironment{}, inst, true));
}

}  // namespace
}  // namespace orvik::launch
