#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "build_paths.h"
#include "../mods/package_writer.h"
#include "../support/files.h"
#include "../support/https_server.h"
#include "app/launcher_lock.h"
#include "fs/files.h"
#include "mods/geode_install.h"
#include "net/sha256.h"
#include "platform/process.h"
#include "test_support/temp_dir.h"
#include "update/apply.h"

namespace orvik::update {
namespace {

namespace stdfs = std::filesystem;
using orvik::testing::contents;

// Ends every process still running from the program file.
void end_processes_of(const stdfs::path& program) {
  std::error_code ec;
  for (const auto& entry : stdfs::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code link_error;
    if (stdfs::read_symlink(entry.path() / "exe", link_error) == program) {
      ::kill(std::stoi(pid), SIGKILL);
    }
  }
}

TEST(SelfUpdate, InstallsOverTheProgramAndStartsIt) {
  test_support::TempDir temp;
  const stdfs::path bin = temp.path() / "bin";
  const stdfs::path program = bin / "orvik";
  ASSERT_TRUE(fs::make_dirs(bin));
  ASSERT_TRUE(fs::copy_durable(ORVIK_PROGRAM, program));

  // A newer program: the same executable with bytes after its end, which still runs.
  const std::string newer = *fs::read_file(ORVIK_PROGRAM) + "\nnewer release\n";
  const std::string archive = orvik::testing::make_zip({{"orvik", newer}});
  orvik::testing::HttpsServer server;
  server.http().Get("/orvik-linux-x86_64.zip",
                    [&](const httplib::Request&, httplib::Response& res) {
                      res.set_content(archive, "application/zip");
                    });
  server.start();
  orvik::testing::TrustServer trust(server.ca_file());
  const Release release{{0, 1, 2},
                        server.url("/orvik-linux-x86_64.zip"),
                        net::hex(net::sha256(archive)),
                        archive.size()};

  auto installed = install(release, program);
  ASSERT_TRUE(installed.has_value()) << installed.error().message();
  EXPECT_EQ(*installed, program);
  EXPECT_EQ(*fs::read_file(program), newer);
  struct stat st {};
  ASSERT_EQ(::stat(program.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_FALSE(stdfs::exists(bin / ".orvik-update"));

  // The started copy's first step removes this, which shows it ran from the new file.
  ASSERT_TRUE(fs::write_durable(bin / "orvik.old", "left over"));
  orvik::testing::ScopedEnv home("HOME", (temp.path() / "home").c_str());
  orvik::testing::ScopedEnv data("XDG_DATA_HOME", (temp.path() / "data").c_str());
  ASSERT_TRUE(relaunch(program, {}).has_value());
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (stdfs::exists(bin / "orvik.old") && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  end_processes_of(program);
  EXPECT_FALSE(stdfs::exists(bin / "orvik.old"));
}

// A second copy started while the first one is updating itself: it finds the data folder taken
// and leaves, and the first copy's update files beside the program stay as they are.
TEST(SelfUpdate, ASecondStartLeavesTheRunningCopysUpdateAlone) {
  test_support::TempDir temp;
  const stdfs::path bin = temp.path() / "bin";
  const stdfs::path program = bin / "orvik";
  ASSERT_TRUE(fs::make_dirs(bin / ".orvik-update"));
  ASSERT_TRUE(fs::copy_durable(ORVIK_PROGRAM, program));
  ASSERT_TRUE(fs::set_mode(program, static_cast<stdfs::perms>(0755)));
  ASSERT_TRUE(fs::write_durable(bin / ".orvik-update" / "orvik", "half unpacked"));
  ASSERT_TRUE(fs::write_durable(bin / "orvik.old", "the copy being replaced"));

  // The first copy: this test, holding the data folder.
  const stdfs::path data = temp.path() / "data";
  app::LauncherLock first = app::claim_data_folder(data / "orvik", stderr);
  ASSERT_EQ(first.state, app::LauncherLock::State::Held);

  platform::Command second;
  second.program = program;
  second.env = {{"HOME", (temp.path() / "home").string()}, {"XDG_DATA_HOME", data.string()}};
  auto child = platform::spawn(second);
  ASSERT_TRUE(child.has_value());
  auto ended = child->wait();
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(contents(bin / ".orvik-update" / "orvik"), "half unpacked");
  EXPECT_EQ(contents(bin / "orvik.old"), "the copy being replaced");
}

}  // namespace
}  // namespace orvik::update
