#include "platform/host/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "../../support/wine_prefix.h"
#include "../../support/within_deadline.h"
#include "../stand_in.h"
#include "build_paths.h"
#include "gtest/gtest.h"
#include "platform/fd.h"
#include "platform/process.h"
#include "test_support/temp_dir.h"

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

ProcessInfo program(std::string exe) {
  return ProcessInfo{.executable = std::move(exe),
                     .args = {},
                     .cwd = {},
                     .environment_read = false,
                     .wine_prefix = std::nullopt};
}

TEST(Processes, MacGameFoldersInOrderOfFirstAppearanceEachOnce) {
  const std::vector<ProcessInfo> list = {
      program("/sbin/init"),
      program("/Users/ann/Games/GD/Geometry Dash.app/Contents/MacOS/Geometry Dash"),
      program("/Volumes/x/Geometry Dash.app/Contents/MacOS/Geometry Dash"),
      program("/Users/ann/Games//GD/Geometry Dash.app/Contents/MacOS/Geometry Dash"),
      program("/Users/ann/Geometry Dash.app/old/Geometry Dash.app/Contents/MacOS/Geometry Dash h"),
      program("/Users/ann/Geometry Dash.app/Contents/MacOS/Other"),
  };
  EXPECT_EQ(game_dirs_in(list),
            (Paths{"/Users/ann/Games/GD", "/Volumes/x", "/Users/ann/Geometry Dash.app/old"}));
  EXPECT_TRUE(game_dirs_in({}).empty());
}

// /proc as Wine and Proton leave it: the loader is the executable, the game's Windows path is
// in the command line.
TEST(Processes, WindowsGameFoldersFromWineCommandLines) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    const char* cwd;
    std::optional<fs::path> dir;
  };
  const Case cases[] = {
      {"Z: path", {"Z:\\home\\ann\\GD\\GeometryDash.exe"}, "/", "/home/ann/GD"},
      {"lower-case drive and name", {"z:\\home\\ann\\GD\\geometrydash.EXE"}, "/", "/home/ann/GD"},
      {"relative to the working folder", {"./GeometryDash.exe"}, "/home/ann/GD", "/home/ann/GD"},
      {"bare name", {"GeometryDash.exe", "-arg"}, "/games/gd", "/games/gd"},
      {"relative below", {"game\\GeometryDash.exe"}, "/data/I", "/data/I/game"},
      {"a whole Windows command line in one argument",
       {"Z:\\home\\ann\\Geometry Dash\\GeometryDash.exe --flag"},
       "/",
       "/home/ann/Geometry Dash"},
      {"quoted", {"\"Z:\\srv\\GeometryDash.exe\""}, "/", "/srv"},
      {"after Proton's steam.exe",
       {"C:\\windows\\system32\\steam.exe", "Z:\\g\\GeometryDash.exe"},
       "/",
       "/g"},
      // Another drive is the prefix's own folder.
      {"C: drive", {"C:\\Steam\\steamapps\\common\\Geometry Dash\\GeometryDash.exe"}, "/", {}},
      // Wine shows the path it was started with, NUL padding after it.
      {"Linux path", {"/home/ann/GD/GeometryDash.exe", "", ""}, "/", "/home/ann/GD"},
      {"relative without a working folder", {"GeometryDash.exe"}, "", {}},
      {"a longer name", {"Z:\\g\\NotGeometryDash.exe"}, "/", {}},
      {"a name that goes on", {"Z:\\g\\GeometryDash.exe.bak"}, "/", {}},
      {"another program", {"Z:\\g\\steam.exe"}, "/", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ProcessInfo process{.executable = "/usr/lib/wine/wine64",
                              .args = c.args,
                              .cwd = c.cwd,
                              .environment_read = false,
                              .wine_prefix = std::nullopt};
    EXPECT_EQ(windows_game_dir(process), c.dir);
    std::vector<ProcessInfo> list = {process, process};
    EXPECT_EQ(game_dirs_in(list), c.dir ? Paths{*c.dir} : Paths{});
  }
}

TEST(Processes, AProcessBelongsToAPrefixByItsWinePrefixOrItsExecutable) {
  const fs::path ours = "/home/ann/.local/share/orvik/wine";
  struct Case {
    const char* label;
    std::string exe;
    std::optional<std::string> prefix;
    bool belongs;
  };
  const Case cases[] = {
      {"our WINEPREFIX", "/usr/lib/wine/wine64", ours.native(), true},
      {"with a trailing slash", "/usr/lib/wine/wine64", ours.native() + "/", true},
      {"Proton's prefix", "/home/ann/.steam/steam/steamapps/common/Proton/files/bin/wine64",
       "/home/ann/.steam/steam/steamapps/compatdata/322170/pfx", false},
      {"no prefix named: the default one", "/usr/lib/wine/wine64", std::nullopt, false},
      {"no prefix named, a Wine inside ours", ours.native() + "/bin/wine64", std::nullopt, true},
      {"a prefix whose name starts like ours", "/usr/lib/wine/wine64", ours.native() + "2", false},
      {"its executable inside, another prefix named", ours.native() + "/bin/wine64", "/elsewhere",
       false},
  };
  for (const Case& c : cases) {
    const ProcessInfo process{.executable = c.exe,
                              .args = {"steam.exe"},
                              .cwd = {},
                              .environment_read = c.prefix.has_value(),
                              .wine_prefix = c.prefix};
    EXPECT_EQ(in_wine_prefix(process, ours), c.belongs) << c.label;
  }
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

TEST(Processes, ReadsArgumentsWorkingFolderAndWinePrefixFromAProcFolder) {
  test_support::TempDir proc;
  using namespace std::string_view_literals;
  auto process = [&](const char* pid, std::string_view cmdline, const char* cwd,
                     std::optional<std::string_view> environ) {
    fs::create_directories(proc / pid);
    fs::create_symlink("/usr/lib/wine/wine64", proc / pid / "exe");
    std::ofstream(proc / pid / "cmdline", std::ios::binary) << cmdline;
    if (cwd) fs::create_directory_symlink(cwd, proc / pid / "cwd");
    if (environ) std::ofstream(proc / pid / "environ", std::ios::binary) << *environ;
  };
  process("7", "GeometryDash.exe\0-x\0"sv, "/home/ann/GD",
          "HOME=/home/ann\0WINEPREFIX=/home/ann/pfx\0"sv);
  process("8", "C:\\windows\\system32\\steam.exe\0"sv, nullptr, std::nullopt);
  process("9", "", nullptr, std::nullopt);  // a kernel thread, but it has an executable

  auto with_environment = processes_from(proc.path(), WinePrefixOf::Every);
  ASSERT_TRUE(with_environment);
  ASSERT_EQ(with_environment->size(), 3u);
  std::sort(with_environment->begin(), with_environment->end(),
            [](const ProcessInfo& a, const ProcessInfo& b) { return a.args < b.args; });
  const ProcessInfo& game = (*with_environment)[2];
  EXPECT_EQ(game.executable, "/usr/lib/wine/wine64");
  EXPECT_EQ(game.args, (std::vector<std::string>{"GeometryDash.exe", "-x"}));
  EXPECT_EQ(game.cwd, "/home/ann/GD");
  EXPECT_TRUE(game.environment_read);
  EXPECT_EQ(game.wine_prefix, "/home/ann/pfx");
  const ProcessInfo& steam = (*with_environment)[1];
  EXPECT_EQ(steam.cwd, fs::path());
  EXPECT_FALSE(steam.environment_read);
  EXPECT_EQ(steam.wine_prefix, std::nullopt);
  EXPECT_EQ(game_dirs_in(*with_environment), (Paths{"/home/ann/GD"}));

  auto without = processes_from(proc.path(), WinePrefixOf::None);
  ASSERT_TRUE(without);
  for (const ProcessInfo& p : *without) EXPECT_FALSE(p.environment_read);

  // Picked by their command line: only the game is kept, its prefix read.
  auto picked = processes_from(
      proc.path(), [](const ProcessInfo& p) { return windows_game_dir(p).has_value(); });
  ASSERT_TRUE(picked);
  ASSERT_EQ(picked->size(), 1u);
  EXPECT_EQ(picked->front().args, game.args);
  EXPECT_EQ(picked->front().wine_prefix, "/home/ann/pfx");
  EXPECT_FALSE(processes_from(proc / "missing", WinePrefixOf::None));
}

// A process folder of a /proc-like folder with Wine's loader as its executable.
fs::path wine_process(const fs::path& proc, const char* pid, std::string_view cmdline,
                      const char* cwd) {
  const fs::path dir = proc / pid;
  fs::create_directories(dir);
  fs::create_symlink("/usr/lib/wine/wine64", dir / "exe");
  std::ofstream(dir / "cmdline", std::ios::binary) << cmdline;
  fs::create_directory_symlink(cwd, dir / "cwd");
  return dir;
}

// `bytes` at `offset` of a new file, zeros before them, taking no room on disk.
void write_at(const fs::path& file, std::uint64_t offset, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary);
  out.seekp(static_cast<std::streamoff>(offset));
  out << bytes;
}

// Command lines are read up to 16 KiB: the game named within them is seen, one named past them
// isn't, nor is an argument that limit cuts taken for a shorter one.
TEST(Processes, CommandLinesAreReadNoFurtherThan16KiB) {
  test_support::TempDir proc;
  using namespace std::string_view_literals;
  const std::string game = "/games/GD/GeometryDash.exe";
  // An argument of `filler` bytes, then the game's path and its end, from byte 0 on.
  auto cmdline = [&](std::size_t filler, std::string_view last) {
    return std::string(filler, 'x') + '\0' + std::string(last);
  };
  const std::size_t fits = 16384 - game.size() - 2;
  wine_process(proc.path(), "10", cmdline(fits, game + '\0'), "/");
  wine_process(proc.path(), "11", cmdline(fits + 1, game + '\0'), "/");
  // Cut by the limit right after its ".exe": the whole argument names another file.
  wine_process(proc.path(), "12", cmdline(fits + 1, game + std::string(".bak\0", 5)), "/");
  auto list = processes_from(proc.path(), WinePrefixOf::None);
  ASSERT_TRUE(list);
  std::vector<std::string> seen;
  for (const ProcessInfo& p : *list) {
    if (windows_game_dir(p)) seen.push_back(fs::path(p.args.back()).filename());
    EXPECT_EQ(p.args.front().size(), p.args.size() == 2 ? fits : fits + 1);
  }
  EXPECT_EQ(seen, std::vector<std::string>{"GeometryDash.exe"});
}

// Environments can take megabytes each, and reading every process's held the window up for
// seconds: only the game's processes have theirs read, and only as far as WINEPREFIX, and no
// further than 8 MiB.
TEST(Processes, OnlyTheGamesEnvironmentIsReadAndOnlyAsFarAsItsPrefix) {
  test_support::TempDir proc;
  using namespace std::string_view_literals;
  const std::string_view game = "Z:\\games\\GD\\GeometryDash.exe\0"sv;
  const fs::path at_limit = wine_process(proc.path(), "20", game, "/");
  write_at(at_limit / "environ", 8388608 - 14, "WINEPREFIX=/p\0"sv);
  const fs::path past_limit = wine_process(proc.path(), "21", game, "/");
  write_at(past_limit / "environ", 8388608 - 13, "WINEPREFIX=/p\0"sv);
  const fs::path other = wine_process(proc.path(), "22", "C:\\windows\\explorer.exe\0"sv, "/");
  std::ofstream(other / "environ", std::ios::binary) << "WINEPREFIX=/pfx"sv;
  // The game's environment is a FIFO holding the prefix, then more than a read takes at once: a
  // read that went on past the prefix would empty it.
  const fs::path fifo = wine_process(proc.path(), "23", game, "/") / "environ";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  std::string held(65536, 'y');
  const std::string_view start = "HOME=/home/ann\0WINEPREFIX=/home/ann/pfx\0"sv;
  held.replace(0, start.size(), start);
  ASSERT_EQ(::write(writer, held.data(), held.size()), static_cast<ssize_t>(held.size()));

  std::optional<std::string> seen = orvik::testing::within_deadline([&] {
    auto list = processes_from(proc.path(), WinePrefixOf::WindowsGame);
    if (!list) return std::string("no list");
    std::string said;
    for (const ProcessInfo& p : *list) {
      said += p.environment_read ? "read" : "unread";
      said += " " + p.wine_prefix.value_or("-") + "\n";
    }
    return said;
  });
  int left = 0;
  ASSERT_EQ(::ioctl(writer, FIONREAD, &left), 0);
  ::close(writer);
  ASSERT_TRUE(seen);
  std::vector<std::string> lines;
  for (std::string_view rest = *seen; !rest.empty();) {
    lines.emplace_back(rest.substr(0, rest.find('\n')));
    rest.remove_prefix(lines.back().size() + 1);
  }
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines,
            (std::vector<std::string>{"read -", "read /home/ann/pfx", "read /p", "unread -"}));
  EXPECT_GE(left, 65536 - 16384);
}

// Play's list holds the game's processes only, each with no more of its command line than the
// argument its folder comes from: a machine full of long command lines takes no memory there.
TEST(Processes, TheGamesListKeepsOnlyTheGamesProcessesAndTheArgumentNamingIt) {
  test_support::TempDir proc;
  using namespace std::string_literals;
  std::string filler;
  for (int i = 0; i < 5000; ++i) filler += "a\0"s;
  const fs::path game = wine_process(proc.path(), "10",
                                     filler + "C:\\gd\\GeometryDash.exe\0"s +
                                         "Z:\\home\\ann\\GD\\GeometryDash.exe\0-x\0"s + filler,
                                     "/");
  std::ofstream(game / "environ", std::ios::binary) << "WINEPREFIX=/pfx\0"s;
  wine_process(proc.path(), "11", filler + "C:\\windows\\system32\\steam.exe\0"s, "/");
  wine_process(proc.path(), "12", filler, "/");
  fs::create_directories(proc / "13");
  fs::create_symlink("/Users/ann/GD/Geometry Dash.app/Contents/MacOS/Geometry Dash",
                     proc / "13/exe");
  std::ofstream(proc / "13/cmdline", std::ios::binary) << filler;

  auto list = game_processes_from(proc.path());
  ASSERT_TRUE(list);
  std::sort(list->begin(), list->end(),
            [](const ProcessInfo& a, const ProcessInfo& b) { return a.executable < b.executable; });
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].args, std::vector<std::string>{});
  EXPECT_EQ(game_dirs_in(std::span(list->data(), 1)), Paths{"/Users/ann/GD"});
  EXPECT_EQ((*list)[1].args, std::vector<std::string>{"Z:\\home\\ann\\GD\\GeometryDash.exe"});
  EXPECT_EQ((*list)[1].wine_prefix, "/pfx");
  EXPECT_EQ(windows_game_dir((*list)[1]), fs::path("/home/ann/GD"));
  EXPECT_FALSE(game_processes_from(proc / "missing"));
}

// WINEPREFIX is looked for variable by variable in one pass, whatever pieces the reads bring:
// only a variable of exactly that name counts.
TEST(Processes, TheWinePrefixIsTheVariableOfThatNameOnly) {
  using namespace std::string_literals;
  const std::string big(100 * 1024, 'x');  // more than one read takes
  struct Case {
    std::string label;
    std::string environ;
    std::optional<std::string> prefix;
  };
  const Case cases[] = {
      {"first", "WINEPREFIX=/p\0HOME=/h\0"s, "/p"},
      {"after another", "HOME=/h\0WINEPREFIX=/p\0"s, "/p"},
      {"a longer name ending in it", "XWINEPREFIX=/x\0"s, std::nullopt},
      {"a value naming it", "A=WINEPREFIX=/x\0"s, std::nullopt},
      {"a longer name starting with it", "WINEPREFIXES=/x\0"s, std::nullopt},
      {"without its =", "WINEPREFIX\0"s, std::nullopt},
      {"after empty strings", "\0\0WINEPREFIX=/p\0"s, "/p"},
      {"set empty", "WINEPREFIX=\0"s, ""},
      {"the last, without its NUL", "HOME=/h\0WINEPREFIX=/p"s, "/p"},
      {"after a variable longer than a read", "A=" + big + "\0WINEPREFIX=/p\0"s, "/p"},
      {"after a name longer than a read", big + "\0WINEPREFIX=/p\0"s, "/p"},
      {"a value longer than a read", "WINEPREFIX=/" + big + "\0HOME=/h\0"s, "/" + big},
      {"the first of two", "WINEPREFIX=/a\0WINEPREFIX=/b\0"s, "/a"},
      {"none", "HOME=/h\0"s, std::nullopt},
      {"an empty environment", "", std::nullopt},
  };
  test_support::TempDir proc;
  int pid = 100;
  for (const Case& c : cases) {
    const fs::path dir = wine_process(proc.path(), std::to_string(pid++).c_str(), c.label, "/");
    std::ofstream(dir / "environ", std::ios::binary) << c.environ;
  }
  auto list = processes_from(proc.path(), WinePrefixOf::Every);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), std::size(cases));
  for (const Case& c : cases) {
    auto it = std::ranges::find_if(
        *list, [&](const ProcessInfo& p) { return p.args == std::vector<std::string>{c.label}; });
    ASSERT_NE(it, list->end()) << c.label;
    EXPECT_TRUE(it->environment_read) << c.label;
    EXPECT_EQ(it->wine_prefix, c.prefix) << c.label;
  }
}

// A game process's prefix is read once while it runs: later listings sharing what was read take
// it from there, whatever its environment file says now. A process is known by its id and start
// time, and one that is gone is forgotten.
TEST(Processes, AGamesPrefixIsReadOnceWhileItsProcessRuns) {
  using namespace std::string_literals;
  test_support::TempDir proc;
  auto start = [&](const std::string& pid, const std::string& started, const std::string& prefix) {
    fs::remove_all(proc / pid);
    const fs::path dir =
        wine_process(proc.path(), pid.c_str(), "Z:\\gd" + pid + "\\GeometryDash.exe\0"s, "/");
    if (!started.empty()) {
      // A name with spaces and parentheses, as a program may give itself.
      std::string stat = pid + " (Geometry) (Dash) S";
      for (int field = 4; field < 22; ++field) stat += " 0";
      std::ofstream(dir / "stat", std::ios::binary) << stat + " " + started + " 0 0\n";
    }
    std::ofstream(dir / "environ", std::ios::binary) << "WINEPREFIX=" + prefix + "\0"s;
  };
  WinePrefixCache known;
  auto prefixes = [&] {
    std::map<std::string, std::optional<std::string>> seen;
    auto list = game_processes_from(proc.path(), known);
    EXPECT_TRUE(list);
    for (const ProcessInfo& p : list.value_or(std::vector<ProcessInfo>{})) {
      EXPECT_TRUE(p.environment_read);
      seen[windows_game_dir(p).value_or("?").filename().string()] = p.wine_prefix;
    }
    return seen;
  };
  start("10", "500", "/a");
  start("11", "600", "/b");
  start("12", "", "/c");  // its start time can't be read
  using Seen = std::map<std::string, std::optional<std::string>>;
  EXPECT_EQ(prefixes(), (Seen{{"gd10", "/a"}, {"gd11", "/b"}, {"gd12", "/c"}}));
  EXPECT_EQ(known.size(), 2u);

  // Read no more: the kept prefix stands. What can't be told apart is read each time.
  std::ofstream(proc / "10/environ", std::ios::binary) << "WINEPREFIX=/read-again\0"s;
  std::ofstream(proc / "12/environ", std::ios::binary) << "WINEPREFIX=/c2\0"s;
  // Process 11 ended and its id went to a new process.
  start("11", "700", "/d");
  EXPECT_EQ(prefixes(), (Seen{{"gd10", "/a"}, {"gd11", "/d"}, {"gd12", "/c2"}}));
  EXPECT_EQ(known.size(), 2u);

  fs::remove_all(proc / "10");
  EXPECT_EQ(prefixes(), (Seen{{"gd11", "/d"}, {"gd12", "/c2"}}));
  EXPECT_EQ(known.size(), 1u);
  // A listing that fails forgets nothing.
  EXPECT_FALSE(game_processes_from(proc / "missing", known));
  EXPECT_EQ(known.size(), 1u);
}

// A stat line as the kernel writes it, its 52 fields: only the start time and the environment's
// place in memory are not 0.
std::string stat_line(std::string_view pid, std::string_view started,
                      std::string_view environment_place) {
  std::string line = std::string(pid) + " (wrapper) S";
  for (int field = 4; field <= 52; ++field) {
    if (field == 51) continue;  // the place takes fields 50 and 51
    line += ' ';
    line += field == 22 ? started : field == 50 ? environment_place : "0";
  }
  return line + "\n";
}

// A wrapper whose command line names the game is listed before it execs the game under Wine
// with a prefix of its own: its id and start time stay, and what the exec replaced tells that
// its environment is read again. Each case shows one sign of an exec alone; 0 0 is the place of
// an environment the kernel doesn't show.
TEST(Processes, AProcessIsReadAgainOnceItExecs) {
  using namespace std::string_literals;
  const std::string game = "Z:\\gd\\GeometryDash.exe\0"s;
  struct Image {
    std::string exe;
    std::string cmdline;
    std::string environment_place;
  };
  const struct {
    const char* exec;
    Image before, after;
  } cases[] = {
      {"another program with other arguments",
       {"/bin/sh", "sh\0/gd/run-gd\0"s + game, "0 0"},
       {"/usr/lib/wine/wine64", game, "0 0"}},
      {"another program with the same arguments",
       {"/usr/bin/gd-wrapper", game, "0 0"},
       {"/usr/lib/wine/wine64", game, "0 0"}},
      {"the same program with other arguments",
       {"/usr/lib/wine/wine64", game + "--wrapped\0"s, "0 0"},
       {"/usr/lib/wine/wine64", game, "0 0"}},
      {"the same program with the same arguments",
       {"/usr/lib/wine/wine64", game, "140730000000000 140730000004000"},
       {"/usr/lib/wine/wine64", game, "140720000000000 140720000004000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exec);
    test_support::TempDir proc;
    const fs::path dir = proc / "10";
    fs::create_directories(dir);
    fs::create_directory_symlink("/", dir / "cwd");
    auto run = [&](const Image& image, const std::string& environment) {
      fs::remove(dir / "exe");
      fs::create_symlink(image.exe, dir / "exe");
      std::ofstream(dir / "cmdline", std::ios::binary) << image.cmdline;
      std::ofstream(dir / "stat", std::ios::binary)
          << stat_line("10", "500", image.environment_place);
      std::ofstream(dir / "environ", std::ios::binary) << environment;
    };
    WinePrefixCache known;
    auto prefix = [&]() -> std::optional<std::string> {
      auto list = game_processes_from(proc.path(), known);
      EXPECT_TRUE(list);
      if (!list || list->size() != 1) {
        ADD_FAILURE() << "the process wasn't listed as the game";
        return "?";
      }
      EXPECT_TRUE(list->front().environment_read);
      return list->front().wine_prefix;
    };
    run(c.before, "HOME=/h\0"s);
    EXPECT_EQ(prefix(), std::nullopt);
    run(c.after, "HOME=/h\0WINEPREFIX=/pfx\0"s);
    EXPECT_EQ(prefix(), std::string("/pfx")) << "the wrapper's environment was kept after its exec";
    // Without a further exec the prefix read is kept, and the wrapper's is forgotten.
    std::ofstream(dir / "environ", std::ios::binary) << "WINEPREFIX=/read-again\0"s;
    EXPECT_EQ(prefix(), std::string("/pfx"));
    EXPECT_EQ(known.size(), 1u);
  }
}

// A read that fails after the environment was opened (a folder in its place opens, and then
// fails the read) is no empty environment: the prefix stays unknown, is not kept, and the next
// look reads it.
TEST(Processes, AnEnvironmentThatFailsToReadStaysUnknownUntilItIsRead) {
  using namespace std::string_literals;
  test_support::TempDir proc;
  const fs::path dir = wine_process(proc.path(), "10", "Z:\\gd\\GeometryDash.exe\0"s, "/");
  std::string stat = "10 (wine64) S";
  for (int field = 4; field < 22; ++field) stat += " 0";
  std::ofstream(dir / "stat", std::ios::binary) << stat + " 500 0 0\n";
  fs::create_directory(dir / "environ");

  auto every = processes_from(proc.path(), WinePrefixOf::Every);
  ASSERT_TRUE(every);
  ASSERT_EQ(every->size(), 1u);
  EXPECT_FALSE(every->front().environment_read);
  EXPECT_EQ(every->front().wine_prefix, std::nullopt);

  WinePrefixCache known;
  auto first = game_processes_from(proc.path(), known);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 1u);
  EXPECT_FALSE(first->front().environment_read);
  EXPECT_EQ(first->front().wine_prefix, std::nullopt);

  fs::remove(dir / "environ");
  std::ofstream(dir / "environ", std::ios::binary) << "WINEPREFIX=/pfx\0"s;
  auto next = game_processes_from(proc.path(), known);
  ASSERT_TRUE(next);
  ASSERT_EQ(next->size(), 1u);
  EXPECT_TRUE(next->front().environment_read);
  EXPECT_TRUE(in_wine_prefix(next->front(), "/pfx"));
}

TEST(Processes, TheRealListHasThisTestInIt) {
  auto list = programs();
  ASSERT_TRUE(list) << list.error().message();
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  ASSERT_FALSE(ec);
  EXPECT_NE(list->find(self.native() + "\n"), std::string::npos);
}

// True once the host said "ready"; false at its end or when the deadline passed.
bool ready_within(int fd, std::chrono::seconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::string said;
  while (said.find("ready") == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n <= 0) return false;
    said.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// A real Windows program named as the game, under the system's Wine: /proc shows Wine's loader
// as its executable, so only its command line tells where it runs from. Started by its Linux
// path, and by its name from its folder.
TEST(ProcessesUnderWine, TheGameIsSeenInItsFolderAndItsPrefix) {
  orvik::testing::WinePrefix wine;
  ASSERT_EQ(wine.problem(), "");
  const fs::path game = wine.dir() / "Geometry Dash";
  fs::create_directories(game);
  fs::copy_file(ORVIK_WINE_GAME_HOST, game / "GeometryDash.exe");
  for (const bool by_name : {false, true}) {
    SCOPED_TRACE(by_name ? "by its name" : "by its path");
    platform::Command c =
        wine.command({by_name ? "GeometryDash.exe" : (game / "GeometryDash.exe").native()}, "");
    c.dir = game;
    c.in = c.out = platform::Stdio::Piped;
    auto child = platform::spawn(c);
    ASSERT_TRUE(child) << child.error().message();
    FileDescriptor input = child->take_stdin();
    FileDescriptor output = child->take_stdout();
    const bool ready = ready_within(output.get(), std::chrono::seconds(120));
    std::optional<std::vector<fs::path>> dirs;
    std::optional<ProcessInfo> seen;
    if (ready) {
      if (auto listed = game_dirs()) dirs = std::move(*listed);
      if (auto list = processes(WinePrefixOf::WindowsGame)) {
        for (ProcessInfo& p : *list) {
          std::error_code ec;
          std::optional<fs::path> dir = windows_game_dir(p);
          if (dir && fs::equivalent(*dir, game, ec)) seen = std::move(p);
        }
      }
    }
    input.reset();  // the host ends with its input
    auto status = child->wait();
    ASSERT_TRUE(ready) << "the host never ran";
    ASSERT_TRUE(dirs);
    EXPECT_TRUE(std::ranges::any_of(*dirs, [&](const fs::path& d) {
      std::error_code ec;
      return fs::equivalent(d, game, ec);
    })) << ::testing::PrintToString(*dirs);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(in_wine_prefix(*seen, wine.prefix()));
    EXPECT_FALSE(in_wine_prefix(*seen, wine.dir() / "another prefix"));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->success()) << status->to_string();
  }
}

}  // namespace
}  // namespace orvik::platform::host
