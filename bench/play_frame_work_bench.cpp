// Work done on the window's thread that grows with what is on the machine.
// - The mods refresh's two-second beat looks at Steam's libraries again: a libraryfolders.vdf of
//   113,000 libraries (4 MiB, under the file cap), unchanged since start-up read it, against
//   reading that file alone.
// - Play's check for a game already open lists the processes: 300 real processes with 1.8 MiB
//   environments, against listing them with every environment read (as the check once did).
// - The same check when those 300 processes run the game under Wine (their command line names
//   GeometryDash.exe): with 1.8 MiB environments without WINEPREFIX, at the press after the
//   background watcher's pass read them (and that pass itself, off the window's thread), against
//   reading those environments whole; with 50,000 arguments each, against reading the command
//   lines whole. The heap the list holds is reported beside.
// Goal for all on the window's thread: far under a frame's 50 ms. Reading 1.8 MiB environments
// of 300 processes takes the kernel itself longer than that: the watcher's pass shows how far.

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/play.h"
#include "app/play/running.h"
#include "bench_report.h"
#include "platform/host/processes.h"
#include "steam/files.h"

extern char** environ;

namespace {

namespace sfs = std::filesystem;
using orvik::platform::host::WinePrefixOf;

// The slowest of `calls` calls, in seconds: a frame is held by its worst call, not the mean.
template <class Fn>
double slowest(Fn&& fn, int calls = 20) {
  double worst = 0;
  for (int i = 0; i < calls; ++i) {
    auto start = std::chrono::steady_clock::now();
    fn();
    worst = std::max(
        worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return worst;
}

void steam_libraries() {
  const sfs::path root = sfs::temp_directory_path() / "orvik-play-frame-work-bench";
  sfs::remove_all(root);
  const sfs::path steam = root / "Steam";
  sfs::create_directories(steam / "steamapps");
  std::string text = "\"libraryfolders\"\n{\n";
  int libraries = 0;
  for (; text.size() < (4u << 20) - 64; ++libraries) {
    text += "\"" + std::to_string(libraries) + "\" { \"path\" \"/mnt/l" +
            std::to_string(libraries) + "\" }\n";
  }
  text += "}\n";
  std::ofstream(steam / "steamapps/libraryfolders.vdf", std::ios::binary) << text;
  orvik::app::LaunchEnvironment environment;
  environment.steam = steam;
  auto refresh = [&] { environment.read_steam_library(); };
  // Start-up's read, once the file clock has moved past the file's writing.
  for (auto written = std::chrono::steady_clock::now();
       std::chrono::steady_clock::now() - written < std::chrono::milliseconds(50);) {
  }
  refresh();
  auto read = [&] { (void)orvik::steam::read_text(steam / "steamapps/libraryfolders.vdf"); };
  auto times = bench::best_of_rounds(refresh, read);
  const std::string name = "Steam libraries on the refresh, " + std::to_string(libraries) +
                           " in a 4 MiB file, vs reading the file";
  bench::report(name, times.ours * 1e3, times.reference * 1e3, "ms");
  bench::report(name + ", slowest of 20", slowest(refresh) * 1e3, slowest(read) * 1e3, "ms");
  sfs::remove_all(root);
}

// 300 children of /bin/sleep with `args` as their command line and the filler variables added
// to this program's environment; killed and reaped when dropped.
class Children {
 public:
  Children(std::vector<std::string> args, const std::vector<std::string>& filler, int count = 300) {
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    for (const std::string& f : filler) env.push_back(const_cast<char*>(f.c_str()));
    env.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (int i = 0; i < count; ++i) {
      pid_t pid = 0;
      if (::posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv.data(), env.data()) != 0) {
        break;
      }
      pids_.push_back(pid);
    }
  }
  ~Children() {
    for (pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
  }
  std::size_t size() const { return pids_.size(); }

  // Reads one file of every child whole, as the reference does.
  std::size_t read_whole(const char* file) const {
    static char buffer[1 << 16];
    std::size_t total = 0;
    for (pid_t pid : pids_) {
      const std::string path = "/proc/" + std::to_string(pid) + "/" + file;
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        total += static_cast<std::size_t>(n);
      }
      ::close(fd);
    }
    return total;
  }

 private:
  std::vector<pid_t> pids_;
};

// Variables of 120 KiB (one string may take 128 KiB at most) up to 1.8 MiB in all.
std::vector<std::string> large_environment() {
  constexpr std::size_t kEnvironment = 1800 * 1024;
  std::vector<std::string> filler;
  for (std::size_t made = 0; made < kEnvironment; made += 120 * 1024) {
    filler.push_back("ORVIK_BENCH_FILLER" + std::to_string(filler.size()) + "=" +
                     std::string(120 * 1024, 'x'));
  }
  return filler;
}

// Heap bytes in use, for what a list holds.
std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void processes() {
  Children children({"/bin/sleep", "600"}, large_environment());
  const std::size_t listed = orvik::platform::host::processes(WinePrefixOf::None)
                                 .value_or(std::vector<orvik::platform::host::ProcessInfo>{})
                                 .size();
  auto ours = [] { (void)orvik::app::play::ProcessList{}(); };
  auto every = [&] { (void)orvik::platform::host::processes(WinePrefixOf::Every); };
  auto times = bench::best_of_rounds(ours, every, 3, 0.05);
  const std::string name = "Play's process list, " + std::to_string(listed) + " processes (" +
                           std::to_string(children.size()) +
                           " with 1.8 MiB environments), vs every environment read";
  bench::report(name, times.ours * 1e3, times.reference * 1e3, "ms");
  bench::report(name + ", slowest of 20", slowest(ours) * 1e3, slowest(every, 3) * 1e3, "ms");
}

// The game as Wine shows it in a command line.
constexpr const char* kGame = "Z:\\orvik-bench\\GeometryDash.exe";

void game_processes_with_large_environments() {
  Children children({kGame, "600"}, large_environment());
  std::size_t read = 0;
  auto whole = [&] { read = children.read_whole("environ"); };
  // The watcher's pass that first sees the games reads their environments, off the window's
  // thread: each call with nothing read before.
  auto first_pass = [] { (void)orvik::app::play::GameDirsList{}(); };
  auto times = bench::best_of_rounds(first_pass, whole, 3, 0.05);
  const std::string games = std::to_string(children.size()) +
                            " games with 1.8 MiB environments without WINEPREFIX, vs reading " +
                            std::to_string(read >> 20) + " MiB of environments whole";
  const std::string watcher = "The watcher's first pass over " + games;
  bench::report(watcher, times.ours * 1e3, times.reference * 1e3, "ms");
  bench::report(watcher + ", slowest of 3", slowest(first_pass, 3) * 1e3, slowest(whole, 3) * 1e3,
                "ms");
  // Play's press after that pass, sharing what it read as the program does.
  orvik::app::play::ProcessList press;
  (void)orvik::app::play::GameDirsList{press}();
  auto at_press = [&] { (void)press(); };
  times = bench::best_of_rounds(at_press, whole, 3, 0.05);
  const std::string name = "Play's process list after the watcher's pass, " + games;
  bench::report(name, times.ours * 1e3, times.reference * 1e3, "ms");
  bench::report(name + ", slowest of 20", slowest(at_press) * 1e3, slowest(whole, 3) * 1e3, "ms");
}

void game_processes_with_many_arguments() {
  // sleep adds up its arguments: the game's name stands first, as Wine shows it.
  std::vector<std::string> args = {kGame, "600"};
  args.resize(50'000, "0");
  Children children(std::move(args), {});
  std::size_t read = 0;
  std::size_t held = 0;
  auto ours = [&] {
    const std::size_t before = heap_in_use();
    auto list = orvik::app::play::ProcessList{}();
    held = std::max(held, heap_in_use() - before);
  };
  auto whole = [&] { read = children.read_whole("cmdline"); };
  auto times = bench::best_of_rounds(ours, whole, 3, 0.05);
  const std::string name = "Play's process list, " + std::to_string(children.size()) +
                           " games with 50,000 arguments, vs reading " +
                           std::to_string(read >> 10) + " KiB of command lines whole";
  bench::report(name, times.ours * 1e3, times.reference * 1e3, "ms");
  bench::report(name + ", slowest of 20", slowest(ours) * 1e3, slowest(whole) * 1e3, "ms");
  std::printf("%s: the list holds %.1f MiB of heap\n", name.c_str(),
              static_cast<double>(held) / (1 << 20));
}

}  // namespace

int main() {
  steam_libraries();
  processes();
  game_processes_with_large_environments();
  game_processes_with_many_arguments();
  return 0;
}
