#include "app/launcher_lock.h"

#include "fmt/format.h"
#include "fs/files.h"
#include "platform/os_error.h"

namespace orvik::app {

LauncherLock claim_data_folder(const std::optional<std::filesystem::path>& data_dir,
                               std::FILE* messages, platform::FlockFunction flock) {
  LauncherLock lock;
  if (!data_dir) return lock;
  std::filesystem::path file = *data_dir / kLockFileName;
  auto unlocked = [&](std::string reason) {
    lock.state = LauncherLock::State::Unlocked;
    lock.reason = std::move(reason);
    fmt::print(messages, "Couldn't lock {}, going on without: {}\n", file.string(), lock.reason);
    return std::move(lock);
  };
  // Only a folder that doesn't exist yet is created: when it exists this writes nothing.
  if (auto made = fs::make_dirs(*data_dir); !made) return unlocked(made.error().message());
  platform::FileLock taken = platform::try_lock_file(file, flock);
  switch (taken.state) {
    case platform::FileLock::State::Held:
      lock.state = LauncherLock::State::Held;
      lock.fd = std::move(taken.fd);
      return lock;
    case platform::FileLock::State::HeldElsewhere:
      lock.state = LauncherLock::State::AlreadyRunning;
      fmt::print(messages, "{}\n", kAlreadyRunning);
      return lock;
    case platform::FileLock::State::Failed:
      break;
  }
  return unlocked(platform::os_error_text(taken.error));
}

}  // namespace orvik::app
