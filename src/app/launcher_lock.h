#pragma once

// One launcher per data folder. Two copies would each swap saves in and out, write the swap
// journal, back up, prune and restore, and the save swap is built for a single writer; so
// start-up takes an exclusive lock on a file in the data folder before it reads or writes
// anything there, and a second copy leaves at once without touching the disk.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/fd.h"
#include "platform/file_lock.h"

namespace orvik::app {

inline constexpr std::string_view kLockFileName = "orvik.lock";
inline constexpr std::string_view kAlreadyRunning = "Orvik is already running";

// Why a launcher runs without the lock.
struct LockFailure {
  std::string reason;
  // The data folder can't be written (permissions, a read-only file system) or made, as opposed
  // to a lock that may be held or a file system without locks.
  bool cannot_write = false;

  bool operator==(const LockFailure&) const = default;
};

struct LauncherLock {
  enum class State {
    NoDataFolder,    // nothing to protect
    Held,            // this process is the one launcher on the data folder
    AlreadyRunning,  // another process holds it: leave without changing anything
    Unlocked,        // the file system can't lock; the launcher runs as it did before locks
  };
  State state = State::NoDataFolder;
  platform::FileDescriptor fd;   // holds the lock; kept open for the life of the process
  std::string reason;            // why the lock couldn't be taken (Unlocked)
  std::error_code error;         // the same as the system gave it
  bool folder_not_made = false;  // the data folder itself couldn't be made

  bool already_running() const { return state == State::AlreadyRunning; }
  // Why the lock couldn't be taken, when the launcher goes on without it.
  std::optional<LockFailure> failure() const;
};

// Creates the data folder when needed and tries the lock, again and again for up to
// `patience` while another process holds it. Writes "Orvik is already running", or why the
// lock couldn't be taken, to `messages`.
LauncherLock claim_data_folder(const std::optional<std::filesystem::path>& data_dir,
                               std::FILE* messages = stderr,
                               platform::FlockFunction flock = nullptr,
                               std::chrono::milliseconds patience = {});

// The claim a starting launcher makes: without waiting, unless the launcher it replaces
// started it (update::relaunch), which quits right after and may still hold the lock. Takes
// that mark out of the environment, so programs started later don't inherit it.
LauncherLock claim_data_folder_at_start(const std::optional<std::filesystem::path>& data_dir,
                                        platform::FlockFunction flock = nullptr);

}  // namespace orvik::app
