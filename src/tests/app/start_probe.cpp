// The launcher's start-up as a program of its own, so that tests can run two copies of it on
// one data folder. It claims the data folder and makes the options by the launcher's own path,
// builds the controller, optionally starts a program that outlives it (standing in for a game),
// prints "ready" (with that program's process id), then a line for each notice start-up queued,
// and keeps running until its standard input closes.

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "app/app.h"
#include "app/launcher_start.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  orvik::app::AppOptions base;
  base.mods.fetch_echo = false;  // no Echo site in tests
  base.update.check = false;     // nor a release feed: quitting must not wait on the network
  orvik::app::LauncherStart start = orvik::app::start_launcher(std::move(base));
  if (start.lock.already_running()) return 0;
  orvik::app::App app{orvik::platform::Waker(), std::move(start.options)};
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
