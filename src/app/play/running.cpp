/*
 * Runs a detached thread that polls for running games and publishes every listing into a
 * mutex-guarded list shared with the RunningGames handle. The thread and the handle each hold that
 * list by shared pointer, so neither has to outlive the other. A message on the stop channel, or
 * its closing, ends the loop. Readers copy the latest list and never wait for a listing in
 * progress, because the source runs outside the lock.
 */
#include "app/play/running.h"

#include "platform/host/processes.h"
#include "platform/thread.h"

namespace orvik::app::play {

namespace fs = std::filesystem;

std::expected<std::vector<platform::host::ProcessInfo>, std::error_code> ProcessList::operator()()
    const {
  return platform::host::game_processes_from(proc, *prefixes);
}

std::expected<std::vector<fs::path>, std::error_code> GameDirsList::operator()() const {
  auto listed = processes();
  if (!listed) return std::unexpected(listed.error());
  return platform::host::game_dirs_in(*listed);
}

RunningGames RunningGames::watch(platform::Waker waker) {
  return watch(
      std::move(waker), [] { return platform::host::game_dirs(); }, kRunningGamesInterval);
}

RunningGames RunningGames::watch(platform::Waker waker, GameDirsSource source,
                                 std::chrono::milliseconds interval) {
  auto dirs = std::make_shared<Dirs>();
  auto [stop_tx, stop_rx] = platform::channel<std::monostate>();
  platform::spawn_detached([dirs, stop_rx = std::move(stop_rx), waker = std::move(waker),
                            source = std::move(source), interval]() mutable {
    for (;;) {
      auto listed = source();
      // One failed listing after a game was seen empties the shared list, which counts as a change
      // and wakes the window.
      std::vector<fs::path> now = listed ? std::move(*listed) : std::vector<fs::path>{};
      bool changed;
      {
        std::lock_guard lock(dirs->mutex);
        // Another order counts as a change too: the list is kept as the process list gave it.
        changed = now != dirs->dirs;
        dirs->dirs = std::move(now);
      }
      // Woken after the lock is released, so a window that asks game_dirs() at once isn't held up
      // by this thread.
      if (changed) waker.wake();
      // A stop message or the watcher gone both end the thread; only a time-out lists again.
      auto got = stop_rx.recv_for(interval);
      if (got || got.error() == platform::RecvError::Disconnected) return;
    }
  });
  return RunningGames(std::move(dirs), std::move(stop_tx));
}

RunningGames::~RunningGames() {
  (void)stop_.send(std::monostate{});
}

std::vector<fs::path> RunningGames::game_dirs() const {
  std::lock_guard lock(dirs_->mutex);
  return dirs_->dirs;
}

}  // namespace orvik::app::play
