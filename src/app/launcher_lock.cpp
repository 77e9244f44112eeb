/*
 * Claims the data folder by locking a file in it and reports how that went as a state. The folder
 * is made first, since the lock file lives in it, and then the lock is tried until it is taken,
 * fails or the patience runs out. The caller must keep the returned LauncherLock, whose descriptor
 * holds the lock.
 */
#include "app/launcher_lock.h"

#include <cstdlib>
#include <thread>

#include "fmt/format.h"
#include "fs/files.h"
#include "platform/os_error.h"
#include "update/apply.h"

namespace orvik::app {

LauncherLock claim_data_folder(const std::optional<std::filesystem::path>& data_dir,
                               std::FILE* messages, platform::FlockFunction flock,
                               std::chrono::milliseconds patience) {
  LauncherLock lock;
  if (!data_dir) return lock;
  std::filesystem::path file = *data_dir / kLockFileName;
  // The lock is captured by reference, so returning it without the move would ask for a copy.
  auto unlocked = [&](std::error_code error, std::string reason) {
    lock.state = LauncherLock::State::Unlocked;
    lock.error = error;
    lock.reason = std::move(reason);
    fmt::print(messages, "Couldn't lock {}, going on without: {}\n", file.string(), lock.reason);
    return std::move(lock);
  };
  // Only a folder that doesn't exist yet is created: when it exists this writes nothing.
  if (auto made = fs::make_dirs(*data_dir); !made) {
    lock.folder_not_made = true;
    return unlocked(made.error().code, made.error().message());
  }
  platform::FileLock taken = platform::try_lock_file(file, flock);
  const auto until = std::chrono::steady_clock::now() + patience;
  // The first try is already made, so zero patience means exactly one. With 15 seconds there is a
  // new try about every 20 ms, at most some 750; an outright failure isn't retried.
  while (taken.state == platform::FileLock::State::HeldElsewhere &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    taken = platform::try_lock_file(file, flock);
  }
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
  return unlocked(taken.error, platform::os_error_text(taken.error));
}

std::optional<LockFailure> LauncherLock::failure() const {
  if (state != State::Unlocked) return std::nullopt;
  // A folder that can't be made can't be written, whatever stood in the way: no copy runs there.
  const bool cannot_write = folder_not_made || error == std::errc::permission_denied ||
                            error == std::errc::operation_not_permitted ||
                            error == std::errc::read_only_file_system;
  return LockFailure{reason, cannot_write};
}

LauncherLock claim_data_folder_at_start(const std::optional<std::filesystem::path>& data_dir,
                                        platform::FlockFunction flock) {
  // Only presence counts, even with an empty value. It must be read before the variable is
  // removed.
  const bool relaunched = std::getenv(update::kRelaunchedVariable) != nullptr;
  ::unsetenv(update::kRelaunchedVariable);
  // Quitting takes the launcher it replaces well under a second; the margin is for a busy
  // machine.
  const std::chrono::milliseconds patience =
      relaunched ? std::chrono::seconds(15) : std::chrono::seconds(0);
  return claim_data_folder(data_dir, stderr, flock, patience);
}

}  // namespace orvik::app
