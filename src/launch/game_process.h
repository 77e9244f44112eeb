#pragma once

// A started game as the controller sees it: a flag that turns true once the game has ended,
// set by the one watcher thread its start leaves running.

#include <atomic>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "fs/files.h"
#include "launch/proton.h"
#include "platform/process.h"

namespace orvik::launch {

namespace wine {
struct WineSteam;
}

using IoError = orvik::fs::IoError;
// Asks the window for a frame; called from the watcher thread.
using Notify = std::function<void()>;

// How a thread follows a program it did not start: a probe of the process list and the pause
// between two probes (both replaced in tests).
struct ProcessPoll {
  std::function<bool()> found;
  std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
  };
};

class GameProcess {
 public:
  bool has_exited() const { return exited_->load(std::memory_order_acquire); }
  std::shared_ptr<const std::atomic<bool>> exited() const { return exited_; }

  // Spawns the command with null streams and waits for it on a thread of its own. A spawn
  // failure starts no thread and never calls notify.
  static std::expected<GameProcess, IoError> watch(platform::Command command, Notify notify);

  // The macOS app of a game folder.
  static std::expected<GameProcess, IoError> start_mac(const std::filesystem::path& game_folder,
                                                       Notify notify);

  // A Steam-DRM build, started by Steam for Windows from its library in the prefix and
  // followed through the process list (poll.found defaults to is_steam_gd_running).
  static std::expected<GameProcess, IoError> start_through_steam(
      const wine::WineSteam& steam, const std::filesystem::path& game_folder,
      std::string_view instance_name, const std::filesystem::path& save_folder, Notify notify,
      ProcessPoll poll = {});

  // Through Proton.
  static std::expected<GameProcess, IoError> start(const LaunchRequest& request, bool write_app_id,
                                                   Notify notify);

  // A Windows build started natively: this system can't.
  static std::expected<GameProcess, IoError> start_windows(const std::filesystem::path& game_folder,
                                                           bool write_app_id, Notify notify);

 private:
  explicit GameProcess(std::shared_ptr<std::atomic<bool>> exited) : exited_(std::move(exited)) {}
  std::shared_ptr<std::atomic<bool>> exited_;
};

// The through-Steam waiter: up to 120 probes 0.5 s apart for the game to show up, then
// probes until it is gone.
void follow_steam_game(const ProcessPoll& poll);

}  // namespace orvik::launch
