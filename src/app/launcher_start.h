#pragma once

// How the program starts: it claims the data folder, then makes the controller's options. The
// start-up probe the tests run takes the same path, so what they check is what the program does.

#include <filesystem>
#include <optional>

#include "app/app.h"
#include "app/launcher_lock.h"
#include "platform/file_lock.h"

namespace orvik::app {

struct LauncherStart {
  std::optional<std::filesystem::path> data_dir;
  LauncherLock lock;
  // Why the lock couldn't be taken among them: without it, start-up clears nothing.
  AppOptions options;
};

// Before anything reads or writes the data folder: claim_data_folder_at_start, then `base` with
// the outside addresses and helpers the environment points elsewhere (for the end-to-end tests;
// unset, the production values stay). `flock` stands in for the file system's lock in tests.
LauncherStart start_launcher(AppOptions base = {}, platform::FlockFunction flock = nullptr);

}  // namespace orvik::app
