#include "platform/host/processes.h"

#include <unistd.h>

#include <filesystem>

#include "test_support/temp_dir.h"
#include "../stand_in.h"
#include "gtest/gtest.h"

namespace orvik::platform::host {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

TEST(Processes, SteamRunsWhenALineEndsInTheClientsName) {
  struct Case {
    const char* list;
    bool running;
  };
  const Case cases[] = {
      {"/usr/lib/systemd/systemd\n/home/ann/.steam/debian-installation/ubuntu12_32/steam\n", true},
      {"steam\n", true},                                // no slash: compared whole
      {"/a/steam\r\n", true},                           // CR LF line ends
      {"/a/steamwebhelper\n/a/steam_helper\n", false},  // a longer name is another program
      {"/a/steam \n", false},                           // nothing is trimmed
      {"/a/steam/bin/other\n", false},                  // only the last component counts
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(steam_running_in(c.list), c.running) << c.list;
}

TEST(Processes, GameFoldersInOrderOfFirstAppearanceEachOnce) {
  const char* list =
      "/sbin/init\n"
      "/Users/ann/Games/GD/Geometry Dash.app/Contents/MacOS/Geometry Dash\n"
      "/Volumes/x/Geometry Dash.app/Contents/MacOS/Geometry Dash\n"
      "/Users/ann/Games//GD/Geometry Dash.app/Contents/MacOS/Geometry Dash\r\n"
      "/Users/ann/Geometry Dash.app/old/Geometry Dash.app/Contents/MacOS/Geometry Dash helper\n"
      "/Users/ann/Geometry Dash.app/Contents/MacOS/Other\n";
  EXPECT_EQ(game_dirs_in(list),
            (Paths{"/Users/ann/Games/GD", "/Volumes/x", "/Users/ann/Geometry Dash.app/old"}));
  EXPECT_TRUE(game_dirs_in("").empty());
}

TEST(Processes, ReadsFullExecutablePathsFromAProcFolder) {
  test_support::TempDir proc;
  auto process = [&](const char* pid, const char* exe, std::string_view cmdline) {
    fs::create_directories(proc / pid);
    if (exe) fs::create_symlink(exe, proc / pid / "exe");
    std::ofstream(proc / pid / "cmdline", std::ios::binary) << cmdline;
  };
  process("1", "/usr/lib/systemd/systemd", std::string_view("/sbin/init\0splash\0", 18));
  process("20", nullptr, std::string_view("/opt/other user/bin/tool\0-x\0", 28));
  process("300", "/home/ann/.steam/ubuntu12_32/steam (deleted)", "");
  process("4000", nullptr, "");  // a kernel thread
  process("5\xff", nullptr, "/not/a/process");
  fs::create_directories(proc / "self");

  auto list = programs_from(proc.path());
  ASSERT_TRUE(list);
  std::vector<std::string> lines;
  std::string_view rest = *list;
  while (!rest.empty()) {
    lines.emplace_back(rest.substr(0, rest.find('\n')));
    rest.remove_prefix(lines.back().size() + 1);
  }
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines,
            (std::vector<std::string>{"/home/ann/.steam/ubuntu12_32/steam",
                                      "/opt/other user/bin/tool", "/usr/lib/systemd/systemd"}));
  EXPECT_TRUE(steam_running_in(*list));

  EXPECT_FALSE(programs_from(proc / "missing"));
}

TEST(Processes, CommandLinesJoinEveryArgumentWithSpaces) {
  test_support::TempDir proc;
  auto process = [&](const char* pid, std::string_view cmdline) {
    fs::create_directories(proc / pid);
    std::ofstream(proc / pid / "cmdline", std::ios::binary) << cmdline;
  };
  using namespace std::string_view_literals;
  process("7", "C:\\Program Files (x86)\\Steam\\steam.exe\0-silent\0"sv);
  process("8", "/usr/bin/tool\0two\nlines\0\xff\0"sv);
  process("9", "");  // a kernel thread
  process("x", "/not/a/process");
  auto list = command_lines_from(proc.path());
  ASSERT_TRUE(list);
  std::vector<std::string> lines;
  for (std::string_view rest = *list; !rest.empty();) {
    lines.emplace_back(rest.substr(0, rest.find('\n')));
    rest.remove_prefix(lines.back().size() + 1);
  }
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"/usr/bin/tool two lines \xEF\xBF\xBD",
                                             "C:\\Program Files (x86)\\Steam\\steam.exe -silent"}));
  EXPECT_FALSE(command_lines_from(proc / "missing"));
}

TEST(Processes, TheRealListHasThisTestInIt) {
  auto list = programs();
  ASSERT_TRUE(list) << list.error().message();
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  ASSERT_FALSE(ec);
  EXPECT_NE(list->find(self.native() + "\n"), std::string::npos);
}

}  // namespace
}  // namespace orvik::platform::host
