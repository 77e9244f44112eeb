// Installs ended by a kill and started again. First, fetching DepotDownloader, installing the
// Geode loader and a self-update each run in a child that ends right after one of its disk
// changes, for every change in turn. Then a game download, a mod install and a self-update run
// as a program of their own, killed with SIGKILL at seeded random moments and started again.
// Whatever the moment, the files read as before or as after, never half written, nothing
// outside the launcher's folders changes, and running the install again finishes it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "depot/fetch.h"
#include "fs/files.h"
#include "instances/game_files.h"
#include "mods/geode_install.h"
#include "mods/geode_mod_install.h"
#include "mods/package_writer.h"
#include "net/sha256.h"
#include "nlohmann/json.hpp"
#include "support/files.h"
#include "support/https_server.h"
#include "support/zip_writer.h"
#include "test_support/temp_dir.h"
#include "update/apply.h"

namespace orvik {
namespace {

namespace stdfs = std::filesystem;
using test_support::TempDir;

struct Install {
  const char* what;
  // Puts the older state in place under the folder.
  std::function<void(const stdfs::path&)> set_up;
  // Runs the install once; true when it went through.
  std::function<bool(const stdfs::path&)> run;
  // The files that matter, each of which must read as one of its allowed contents.
  std::map<std::string, std::vector<std::string>> allowed;
  // What they must hold once the install has run again to the end.
  std::map<std::string, std::string> after;
};

// Ends a child running the install right after its `stop_after`-th disk change. True when the
// install made fewer changes than that, so that it ran to the end.
bool run_until(const Install& install, const stdfs::path& dir, int stop_after) {
  std::cout.flush();
  const pid_t child = ::fork();
  if (child == 0) {
    int done = 0;
    fs::ScopedFileHook hook({.after = [&](fs::FileOp, const stdfs::path&) {
      if (++done == stop_after) ::_exit(0);
    }});
    ::_exit(install.run(dir) ? 3 : 4);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_NE(WEXITSTATUS(status), 4) << "the install failed by itself";
  return WIFEXITED(status) && WEXITSTATUS(status) == 3;
}

std::string state_of(const stdfs::path& file) {
  std::error_code ec;
  if (!stdfs::exists(stdfs::symlink_status(file, ec))) return "(none)";
  return testing::contents(file);
}

const std::string kOldProgram = "#!/bin/sh\necho old\n";
const std::string kNewProgram = "#!/bin/sh\necho new\n" + std::string(300'000, '#') + "\n";

std::vector<Install> installs() {
  const std::string depot_zip = testing::make_zip({{"DepotDownloader", kNewProgram}});
  const std::string loader_zip = testing::make_zip({{"Geode.dll", std::string(200'000, 'g')},
                                                    {"GeodeUpdater.exe", "updater new"},
                                                    {"XInput1_4.dll", "proxy new"}});
  const std::string update_zip =
      testing::make_zip({{"orvik", kNewProgram}, {"README.txt", "notes"}});
  const update::Release release{
      {0, 1, 2}, "https://unused", net::hex(net::sha256(update_zip)), update_zip.size()};
  return {
      {"fetching DepotDownloader",
       [](const stdfs::path& dir) {
         testing::write_text(dir / "tools" / "DepotDownloader", kOldProgram);
       },
       [=](const stdfs::path& dir) {
         return depot::install_depot_archive(dir / "tools", depot_zip).has_value();
       },
       {{"tools/DepotDownloader", {kOldProgram, kNewProgram}}},
       {{"tools/DepotDownloader", kNewProgram}}},
      {"installing the Geode loader",
       [](const stdfs::path& dir) {
         testing::write_text(dir / "game" / "Geode.dll", "geode old");
         testing::write_text(dir / "game" / "XInput1_4.dll", "proxy old");
       },
       [=](const stdfs::path& dir) {
         return mods::install_geode_zip(dir / "game", loader_zip).has_value();
       },
       {{"game/Geode.dll", {"geode old", std::string(200'000, 'g')}},
        {"game/GeodeUpdater.exe", {"(none)", "updater new"}},
        {"game/XInput1_4.dll", {"proxy old", "proxy new"}}},
       {{"game/Geode.dll", std::string(200'000, 'g')},
        {"game/GeodeUpdater.exe", "updater new"},
        {"game/XInput1_4.dll", "proxy new"}}},
      {"a self-update",
       [](const stdfs::path& dir) { testing::write_text(dir / "bin" / "orvik", kOldProgram); },
       [=](const stdfs::path& dir) {
         // A start first clears what an earlier, interrupted update left.
         update::clean_up_old_files(dir / "bin" / "orvik");
         return update::install_archive(release, update_zip, dir / "bin" / "orvik").has_value();
       },
       {{"bin/orvik", {kOldProgram, kNewProgram}}},
       {{"bin/orvik", kNewProgram}, {"bin/.orvik-update", "(none)"}}},
  };
}

TEST(InterruptedInstalls, AKillAtAnyMomentLeavesWholeFilesAndASecondRunFinishes) {
  for (const Install& install : installs()) {
    int stops = 0;
    for (int stop_after = 1;; ++stop_after) {
      SCOPED_TRACE(std::string(install.what) + ", killed after change " +
                   std::to_string(stop_after));
      ASSERT_LT(stop_after, 200) << "the install never ends";
      TempDir dir;
      install.set_up(dir.path());
      const bool finished = run_until(install, dir.path(), stop_after);
      for (const auto& [file, allowed] : install.allowed) {
        const std::string now = state_of(dir / file);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), now), allowed.end())
            << file << " holds " << now.size() << " bytes";
      }
      // Started again: the install runs to the end.
      ASSERT_TRUE(install.run(dir.path()));
      for (const auto& [file, bytes] : install.after)
        EXPECT_EQ(state_of(dir / file), bytes) << file;
      if (finished) break;
      ++stops;
    }
    EXPECT_GT(stops, 2) << install.what;
  }
}

// ---- Killed at random moments ----

// One run of the install driver. Every mark it (or the download tool it starts) writes waits
// for the test's go-ahead. At the `kill_at`-th the driver is killed, either while it waits there
// or just after it was let go (the kill then lands somewhere in the next step). The run is over
// once the progress pipe has no writer left, so no tool of a killed run is still writing when
// the next one starts.
struct DriverRun {
  bool finished = false;  // ran to the end and said it succeeded
  int marks = 0;
  std::string tool_marks;  // the marks the download tool wrote itself
};

struct KillAt {
  int mark = 0;
  bool after_go_ahead = false;
};

DriverRun run_driver(const std::vector<std::string>& args, std::optional<KillAt> kill_at,
                     const stdfs::path& log) {
  std::vector<char*> argv;
  std::string program = ORVIK_INSTALL_DRIVER;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  int marks[2];
  int go[2];
  EXPECT_EQ(::pipe2(marks, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(go, O_CLOEXEC), 0);
  std::cout.flush();
  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
    int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out >= 0) {
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
    }
    // Both are inherited by the download tool too.
    ::dup2(marks[1], 3);
    ::dup2(go[0], 4);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(marks[1]);
  ::close(go[0]);
  // A go-ahead written after a kill must not end the test with SIGPIPE.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  DriverRun run;
  bool killed = false;
  char buffer[256];
  for (;;) {
    pollfd p{marks[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, 60'000);
    if (ready == 0) {
      ADD_FAILURE() << "the driver wrote nothing for a minute";
      ::kill(child, SIGKILL);
      break;
    }
    if (ready < 0) continue;  // interrupted
    const ssize_t n = ::read(marks[0], buffer, sizeof buffer);
    if (n <= 0) break;  // every writer is gone
    for (ssize_t i = 0; i < n; ++i) {
      ++run.marks;
      if (buffer[i] == 't') run.tool_marks += 't';
      const bool kill_here = kill_at && run.marks == kill_at->mark && !killed;
      if (!killed && (!kill_here || kill_at->after_go_ahead)) (void)!::write(go[1], "\n", 1);
      if (kill_here) {
        ::kill(child, SIGKILL);
        killed = true;
        // A tool waiting for its go-ahead reads the end and stops.
        ::close(go[1]);
        go[1] = -1;
      }
    }
  }
  ::close(marks[0]);
  if (go[1] >= 0) ::close(go[1]);
  ::sigaction(SIGPIPE, &previous, nullptr);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  run.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!killed) {
    EXPECT_TRUE(run.finished) << "the install failed by itself: " << testing::contents(log);
  }
  return run;
}

// Every file under the folder (links as their targets), for showing that nothing changed.
std::map<std::string, std::string> snapshot(const stdfs::path& root) {
  std::map<std::string, std::string> files;
  for (auto it = stdfs::recursive_directory_iterator(root); it != stdfs::end(it); ++it) {
    const std::string name = stdfs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      files[name] = "link to " + stdfs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      files[name] = testing::contents(it->path());
    } else {
      files[name] = "folder";
    }
  }
  return files;
}

// Temporaries the launcher names with a random tail: "{name}{suffix}-" and twelve hex digits.
std::vector<std::string> temporaries_in(const stdfs::path& root) {
  std::vector<std::string> found;
  for (const auto& entry : stdfs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    const std::size_t dash = name.rfind('-');
    if (dash == std::string::npos || name.size() - dash != 13) continue;
    if (name.find_first_not_of("0123456789abcdef", dash + 1) != std::string::npos) continue;
    for (const char* suffix : {".orvik-tmp", ".orvik-partial", ".part", ".partial"}) {
      if (name.substr(0, dash).ends_with(suffix)) found.push_back(name);
    }
  }
  return found;
}

// Stands in for DepotDownloader: writes the game's two files a piece at a time into -dir,
// saying so after each piece, and marks each piece on the driver's progress pipe, waiting
// there for the go-ahead as the driver does.
const std::string kToolScript = R"SH(#!/bin/sh
while [ $# -gt 0 ]; do
  case "$1" in -dir) dir=$2; shift;; esac
  shift
done
mkdir -p "$dir"
for f in GeometryDash.exe libcocos2d.dll; do
  : > "$dir/$f"
  for i in 1 2 3 4; do
    printf '%04096d' 0 >> "$dir/$f"
    printf t >&3
    read go <&4 || exit 1
    echo " 25.00% $dir/$f"
  done
done
echo "Total downloaded: 32768 bytes (32768 bytes uncompressed) from 1 depots"
)SH";
const std::string kGameFile(4 * 4096, '0');

struct KilledInstall {
  const char* what;
  std::vector<std::string> args;  // after the folder, the server and the CA file
  // The files that matter right after a kill, and once a run went through.
  std::function<void(const stdfs::path&)> check_after_kill;
  std::function<void(const stdfs::path&)> check_finished;
  std::function<void(const stdfs::path&)> set_up = [](const stdfs::path&) {};
};

TEST(InterruptedInstalls, KilledAtRandomMomentsAndStartedAgainEachFinishesWhole) {
  std::uint64_t seed = std::random_device{}();
  if (const char* fixed = std::getenv("ORVIK_KILL_SEED")) seed = std::strtoull(fixed, nullptr, 10);
  SCOPED_TRACE("ORVIK_KILL_SEED=" + std::to_string(seed));
  std::mt19937_64 rng(seed);

  using json = nlohmann::json;
  const std::string tool_zip = testing::make_zip({{"DepotDownloader", kToolScript}});
  const std::string update_zip =
      testing::make_zip({{"orvik", kNewProgram}, {"README.txt", "notes"}});
  // Made once: an archive made again may carry another time.
  std::map<std::string, std::string> archives;
  for (const std::string id : {"a.b", "c.d"}) {
    archives[id] =
        testing::make_zip({{"mod.json", R"({"id": ")" + id + R"(", "version": "1.0.0"})"},
                           {"resources.bin", std::string(100'000, id[0])}});
  }
  const auto mod_archive = [&](const std::string& id) { return archives.at(id); };
  std::map<std::string, std::pair<std::string, std::string>> answers;  // path: type, body
  testing::HttpsServer server;
  const auto add_mod = [&](const std::string& id, json dependencies) {
    const std::string archive = mod_archive(id);
    answers["/files/" + id + ".geode"] = {"application/octet-stream", archive};
    const json answer = {{"error", ""},
                         {"payload",
                          {{"mod_id", id},
                           {"name", id},
                           {"version", "1.0.0"},
                           {"download_link", server.url("/files/" + id + ".geode")},
                           {"hash", net::hex(net::sha256(archive))},
                           {"dependencies", dependencies}}}};
    answers["/v1/mods/" + id + "/versions/latest"] = {"application/json", answer.dump()};
  };
  add_mod("c.d", json::array());
  add_mod("a.b", json::array({{{"mod_id", "c.d"}, {"version", ""}, {"importance", "required"}}}));
  answers[depot::depot_download_path(*depot::depot_asset_name())] = {"application/zip", tool_zip};
  answers["/orvik.zip"] = {"application/zip", update_zip};
  server.http().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    const auto found = answers.find(req.path);
    if (found == answers.end()) {
      res.status = 404;
      return;
    }
    res.set_content(found->second.second, found->second.first);
  });
  server.start();

  const auto game = [](const stdfs::path& dir) { return dir / "instances" / "Mine" / "game"; };
  const auto mods = [](const stdfs::path& dir) { return mods::geode_mods_dir(dir / "game"); };
  const std::vector<KilledInstall> installs = {
      {"a game download",
       {"download"},
       [&](const stdfs::path& dir) {
         const std::string tool = state_of(dir / "tools" / "DepotDownloader");
         EXPECT_TRUE(tool == "(none)" || tool == kToolScript) << tool.size() << " bytes";
         // A game folder with files and no marker is offered as whole: then it must be.
         if (instances::game_files_of(game(dir)) == instances::GameFiles::Present) {
           EXPECT_EQ(state_of(game(dir) / "GeometryDash.exe"), kGameFile);
           EXPECT_EQ(state_of(game(dir) / "libcocos2d.dll"), kGameFile);
         }
       },
       [&](const stdfs::path& dir) {
         EXPECT_EQ(state_of(dir / "tools" / "DepotDownloader"), kToolScript);
         EXPECT_EQ(instances::game_files_of(game(dir)), instances::GameFiles::Present);
         EXPECT_EQ(state_of(game(dir) / "GeometryDash.exe"), kGameFile);
         EXPECT_EQ(state_of(game(dir) / "libcocos2d.dll"), kGameFile);
       }},
      {"a mod install",
       {"mod"},
       [&](const stdfs::path& dir) {
         for (const std::string id : {"a.b", "c.d"}) {
           const std::string now = state_of(mods(dir) / (id + ".geode"));
           EXPECT_TRUE(now == "(none)" || now == mod_archive(id)) << id << ": " << now.size();
         }
       },
       [&](const stdfs::path& dir) {
         for (const std::string id : {"a.b", "c.d"})
           EXPECT_EQ(state_of(mods(dir) / (id + ".geode")), mod_archive(id)) << id;
       }},
      {"a self-update",
       {"update", net::hex(net::sha256(update_zip)), std::to_string(update_zip.size())},
       [&](const stdfs::path& dir) {
         const std::string now = state_of(dir / "bin" / "orvik");
         EXPECT_TRUE(now == kOldProgram || now == kNewProgram) << now.size() << " bytes";
       },
       [&](const stdfs::path& dir) {
         EXPECT_EQ(state_of(dir / "bin" / "orvik"), kNewProgram);
         EXPECT_EQ(state_of(dir / "bin" / ".orvik-update"), "(none)");
       },
       [](const stdfs::path& dir) { testing::write_text(dir / "bin" / "orvik", kOldProgram); }},
  };

  for (const KilledInstall& install : installs) {
    SCOPED_TRACE(install.what);
    const auto args_for = [&](const stdfs::path& dir) {
      std::vector<std::string> args = {install.args[0], dir.string(), server.url(""),
                                       server.ca_file().string()};
      args.insert(args.end(), install.args.begin() + 1, install.args.end());
      return args;
    };
    // An uninterrupted run says how many moments there are to choose from.
    int moments = 0;
    {
      TempDir root;
      install.set_up(root / "launcher");
      const DriverRun whole = run_driver(args_for(root / "launcher"), std::nullopt, root / "log");
      ASSERT_TRUE(whole.finished);
      install.check_finished(root / "launcher");
      if (install.args[0] == "download") {
        ASSERT_EQ(whole.tool_marks.size(), 8u) << "the tool can't reach the progress pipe";
      }
      moments = whole.marks;
      ASSERT_GT(moments, 3);
    }
    int cut_short = 0;
    for (int round = 0; round < 2; ++round) {
      TempDir root;
      const stdfs::path dir = root / "launcher";
      install.set_up(dir);
      testing::write_text(root / "outside" / "keep.txt", "someone else's");
      stdfs::create_directory_symlink(root / "outside", root / "outside-link");
      const auto outside = [&] {
        auto all = snapshot(root.path());
        std::erase_if(all, [](const auto& file) {
          return file.first.starts_with("launcher") || file.first == "log";
        });
        return all;
      };
      const auto before = outside();
      // Killed again and again, each start picking up what the last one left.
      for (int kill = 0; kill < 3; ++kill) {
        const KillAt at{1 + static_cast<int>(rng() % static_cast<std::uint64_t>(moments)),
                        rng() % 2 == 1};
        SCOPED_TRACE("round " + std::to_string(round) + ", killed at mark " +
                     std::to_string(at.mark) + (at.after_go_ahead ? " once let go" : ""));
        if (!run_driver(args_for(dir), at, root / "log").finished) ++cut_short;
        install.check_after_kill(dir);
        EXPECT_EQ(outside(), before);
      }
      const DriverRun last = run_driver(args_for(dir), std::nullopt, root / "log");
      ASSERT_TRUE(last.finished) << testing::contents(root / "log");
      install.check_finished(dir);
      EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{});
      EXPECT_EQ(outside(), before);
    }
    // A kill at the very last mark may find the install done; six of them all doing so would
    // mean the marks no longer come while it works.
    EXPECT_GT(cut_short, 0);
  }
}

}  // namespace
}  // namespace orvik
