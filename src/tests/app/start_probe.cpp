// The launcher's start-up as a program of its own, so that tests can run two copies of it on
// one data folder. It claims the data folder as the launcher does, builds the controller,
// optionally starts a program that outlives it (standing in for a game), prints "ready" (with
// that program's process id), then a line for each notice start-up queued, and keeps running
// until its standard input closes.

#include <unistd.h>

#include <cstdio>

#include "app/app.h"
#include "app/launcher_lock.h"
#include "platform/paths.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  orvik::app::LauncherLock lock =
      orvik::app::claim_data_folder_at_start(orvik::platform::data_dir());
  if (lock.already_running()) return 0;
  orvik::app::AppOptions options;
  options.mods.fetch_echo = false;  // no Echo site in tests
  options.update.check = false;     // nor a release feed: quitting must not wait on the network
  options.lock_failure = lock.failure();
  orvik::app::App app{orvik::platform::Waker(), options};
  if (argc > 1) {
    orvik::platform::Command child;
    child.program = argv[1];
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
