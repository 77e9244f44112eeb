#pragma once

// Which game folders are being played, also for games started outside the launcher: a
// watcher thread lists the running game processes' folders and wakes the window only when
// that list changed.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <variant>
#include <vector>

#include "platform/channel.h"
#include "platform/host/processes.h"
#include "platform/waker.h"

namespace orvik::app::play {

// The folders of the running game processes, in the process list's order.
using GameDirsSource =
    std::function<std::expected<std::vector<std::filesystem::path>, std::error_code>()>;

// The running processes with their command lines and environments, listed when asked.
using ProcessesSource =
    std::function<std::expected<std::vector<platform::host::ProcessInfo>, std::error_code>()>;

// What Play reads when nothing else is given: the processes of a /proc-like folder that run the
// game, each with its WINEPREFIX. A prefix once read is kept in `prefixes` while its process
// runs: shared with the watcher's list, Play reads at once only the games started since.
struct ProcessList {
  std::filesystem::path proc = platform::host::kProcFolder;
  std::shared_ptr<platform::host::WinePrefixCache> prefixes =
      std::make_shared<platform::host::WinePrefixCache>();

  std::expected<std::vector<platform::host::ProcessInfo>, std::error_code> operator()() const;
};

// What the watcher lists when nothing else is given: the folders of the games `processes`
// finds. Their prefixes are read along, off the window's thread.
struct GameDirsList {
  ProcessList processes;

  std::expected<std::vector<std::filesystem::path>, std::error_code> operator()() const;
};

inline constexpr std::chrono::milliseconds kRunningGamesInterval = std::chrono::seconds(2);

class RunningGames {
 public:
  // Starts the watcher: it lists at once, then once per interval. A failed listing counts as
  // no game running.
  static RunningGames watch(platform::Waker waker);
  static RunningGames watch(platform::Waker waker, GameDirsSource source,
                            std::chrono::milliseconds interval);

  RunningGames(RunningGames&&) noexcept = default;
  RunningGames& operator=(RunningGames&&) noexcept = default;
  // Tells the watcher to stop; it ends at its next wait, without being joined.
  ~RunningGames();

  // A copy of the last listing; empty before the first one.
  std::vector<std::filesystem::path> game_dirs() const;

 private:
  struct Dirs {
    std::mutex mutex;
    std::vector<std::filesystem::path> dirs;
  };
  RunningGames(std::shared_ptr<Dirs> dirs, platform::Sender<std::monostate> stop)
      : dirs_(std::move(dirs)), stop_(std::move(stop)) {}

  std::shared_ptr<Dirs> dirs_;
  platform::Sender<std::monostate> stop_;
};

}  // namespace orvik::app::play
