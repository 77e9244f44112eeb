// Work done on the window's thread that grows with what is on the machine.
// - The mods refresh's two-second beat looks at Steam's libraries again: a libraryfolders.vdf of
//   113,000 libraries (4 MiB, under the file cap), unchanged since start-up read it, against
//   reading that file alone.
// - Play's check for a game already open lists the processes: 300 real processes with 1.8 MiB
//   environments, against listing them with every environment read (as the check once did).
// Goal for both: far under a frame's 50 ms.

#include <spawn.h>
#include <sys/wait.h>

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

void processes() {
  constexpr int kProcesses = 300;
  constexpr std::size_t kEnvironment = 1800 * 1024;
  // One string may take 128 KiB at most: the environment is made of many.
  std::vector<std::string> filler;
  for (std::size_t made = 0; made < kEnvironment; made += 120 * 1024) {
    filler.push_back("ORVIK_BENCH_FILLER" + std::to_string(filler.size()) + "=" +
                     std::string(120 * 1024, 'x'));
  }
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  for (std::string& f : filler) env.push_back(f.data());
  env.push_back(nullptr);
  char sleep_program[] = "/bin/sleep";
  char seconds[] = "600";
  char* argv[] = {sleep_program, seconds, nullptr};
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, env.data()) != 0) break;
    children.push_back(pid);
  }
  std::size_t listed = 0;
  auto ours = [&] {
    auto list = orvik::platform::host::processes(WinePrefixOf::WindowsGame);
    if (list) listed = list->size();
  };
  auto every = [&] { (void)orvik::platform::host::processes(WinePrefixOf::Every); };
  auto times = bench::best_of_rounds(ours, every, 3, 0.05);
  const std::string name = "Play's process list, " + std::to_string(listed) + " processes (" +
                           std::to_string(children.size()) +
                           " with 1.8 MiB environments), vs every environment read";
  bench::report(name, times.ours * 1e3, times.reference * 1e3, "ms");
  bench::report(name + ", slowest of 20", slowest(ours) * 1e3, slowest(every, 3) * 1e3, "ms");
  for (pid_t pid : children) ::kill(pid, SIGKILL);
  for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
}

}  // namespace

int main() {
  steam_libraries();
  processes();
  return 0;
}
