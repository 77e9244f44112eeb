// The launcher's start-up as a program of its own, so that tests can run two copies of it on
// one data folder. It claims the data folder and makes the options by the launcher's own path,
// builds the controller, optionally starts a program that outlives it (standing in for a game),
// prints "ready" (with that program's process id), then a line for each notice start-up queued,
// and keeps running until its standard input closes.
//
// Arguments, in any order: "--game-dir FOLDER" (again for each) names a folder a game runs
// from, for it never reads the machine's own process list; "--proc FOLDER" keeps the program's
// own process lists but has them read FOLDER in place of /proc; "--say-waiting" prints
// "waiting" when it first finds the lock taken; anything else is the program to start.

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/launcher_start.h"
#include "app/play/running.h"
#include "platform/host/processes.h"
#include "platform/process.h"

namespace {

int flock_saying_waiting(int fd, int operation) {
  const int result = ::flock(fd, operation);
  static bool said = false;
  if (result != 0 && errno == EWOULDBLOCK && !said) {
    const int error = errno;
    said = true;
    std::puts("waiting");
    std::fflush(stdout);
    errno = error;
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> game_dirs;
  const char* program = nullptr;
  const char* proc = nullptr;
  orvik::platform::FlockFunction flock = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--game-dir" && i + 1 < argc) {
      game_dirs.emplace_back(argv[++i]);
    } else if (arg == "--proc" && i + 1 < argc) {
      proc = argv[++i];
    } else if (arg == "--say-waiting") {
      flock = flock_saying_waiting;
    } else {
      program = argv[i];
    }
  }
  orvik::app::AppOptions base;
  base.mods.fetch_echo = false;  // no Echo site in tests
  base.update.check = false;     // nor a release feed: quitting must not wait on the network
  if (proc) {
    // The lists the program itself reads, only pointed elsewhere.
    auto* dirs = base.game_dirs.target<orvik::app::play::GameDirsList>();
    auto* listed = base.processes.target<orvik::app::play::ProcessList>();
    if (dirs == nullptr || listed == nullptr) {
      std::puts("the program reads its process lists some other way");
      return 3;
    }
    dirs->processes.proc = proc;
    listed->proc = proc;
  } else {
    // The running games are the test's, whatever else runs on the machine.
    base.game_dirs =
        [game_dirs]() -> std::expected<std::vector<std::filesystem::path>, std::error_code> {
      return game_dirs;
    };
    base.processes =
        []() -> std::expected<std::vector<orvik::platform::host::ProcessInfo>, std::error_code> {
      return {};
    };
  }
  orvik::app::LauncherStart start = orvik::app::start_launcher(std::move(base), flock);
  if (start.lock.already_running()) return 0;
  orvik::app::App app{orvik::platform::Waker(), std::move(start.options)};
  if (program) {
    orvik::platform::Command child;
    child.program = program;
    child.in = child.out = child.err = orvik::platform::Stdio::Null;
    auto started = orvik::platform::spawn(child);
    if (!started) return 2;
    std::printf("ready %d\n", static_cast<int>(started->id()));
  } else {
    std::puts("ready");
  }
  for (const orvik::app::Notice& notice : app.activity.take_notices()) {
    std::printf("notice %s\n", notice.text.c_str());
  }
  std::fflush(stdout);
  char buffer[64];
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  return 0;
}
