// Installs ended by a kill and started again: fetching DepotDownloader, installing the Geode
// loader and a self-update each run in a child that ends right after one of its disk changes,
// for every change in turn. Whatever the moment, the files read as before or as after, never
// half written, and running the install again finishes it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <map>
#include <string>

#include "depot/fetch.h"
#include "fs/files.h"
#include "mods/geode_install.h"
#include "mods/package_writer.h"
#include "net/sha256.h"
#include "support/files.h"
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

}  // namespace
}  // namespace orvik
