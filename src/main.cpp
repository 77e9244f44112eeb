#include <cstdio>

#include "app/launcher_lock.h"
#include "platform/paths.h"

int main() {
  // Before anything reads or writes the data folder: a second copy leaves it untouched.
  orvik::app::LauncherLock lock = orvik::app::claim_data_folder(orvik::platform::data_dir());
  if (lock.already_running()) return 0;
  std::puts("orvik launcher | version 0.1.1");
  return 0;
}
