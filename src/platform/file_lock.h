#pragma once

// An exclusive advisory lock (flock) on one file, held as long as its descriptor stays open.
// The kernel drops it when the process ends, however it ends, so no lock outlives a crash.

#include <filesystem>
#include <system_error>

#include "platform/fd.h"

namespace orvik::platform {

using FlockFunction = int (*)(int fd, int operation);

struct FileLock {
  enum class State {
    Held,           // this process holds the lock while `fd` stays open
    HeldElsewhere,  // another open of the file holds it
    Failed,         // the file or the file system refused; `error` says why
  };
  State state = State::Failed;
  FileDescriptor fd;
  std::error_code error;
};

// Opens the file (created empty when missing; links are not followed) close-on-exec, so that
// programs started later never inherit the lock, and tries LOCK_EX | LOCK_NB without waiting.
// `flock` is replaceable so that tests can stand in for file systems without locks.
FileLock try_lock_file(const std::filesystem::path& path, FlockFunction flock = nullptr);

}  // namespace orvik::platform
