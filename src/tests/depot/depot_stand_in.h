#pragma once

// A scripted stand-in for DepotDownloader: reads the tool's arguments, then runs a scenario
// that prints the tool's texts, prompts without a line end, writes listings and exits.

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "../platform/stand_in.h"
#include "depot/depot_process.h"

namespace orvik::testing {

// $dir, $depot, $manifest and $args (every argument, one per line) are set for the scenario.
inline std::filesystem::path write_depot_stand_in(const std::filesystem::path& folder,
                                                  const std::string& scenario) {
  const std::filesystem::path program = folder / "DepotDownloader";
  write_script(program,
               "args=$(printf '%s\\n' \"$@\")\n"
               "while [ $# -gt 0 ]; do\n"
               "  case \"$1\" in\n"
               "    -dir) dir=$2; shift;;\n"
               "    -depot) depot=$2; shift;;\n"
               "    -manifest) manifest=$2; shift;;\n"
               "  esac\n"
               "  shift\n"
               "done\n" +
                   scenario);
  return program;
}

// Collects a run's updates the way an owner does: drains everything at each wake-up.
class UpdateLog {
 public:
  std::function<void()> notify() {
    return [this] {
      std::lock_guard lock(mutex_);
      ++wakes_;
      cv_.notify_all();
    };
  }

  // Drains until Exited arrives (or 10 s pass); true when it did.
  bool run_to_exit(depot::DepotProcess& process) {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::milliseconds(50), [&] { return wakes_ > seen_; });
        seen_ = wakes_;
      }
      for (auto& u : process.drain()) {
        if (exited) return false;  // nothing may follow Exited
        if (u.exited()) exited = *u.exited();
        if (u.event()) events.push_back(*u.event());
      }
      if (exited) return true;
      if (std::chrono::steady_clock::now() > deadline_) return false;
    }
  }

  int wakes() {
    std::lock_guard lock(mutex_);
    return wakes_;
  }

  std::vector<depot::DepotEvent> events;
  std::optional<depot::DepotUpdate::Exited> exited;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int wakes_ = 0;
  int seen_ = 0;
  std::chrono::steady_clock::time_point deadline_ =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
};

}  // namespace orvik::testing
