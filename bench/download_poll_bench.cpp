// A download's progress as the window sees it: 100,000 progress lines from a scripted
// DepotDownloader through Downloads::poll, one poll per frame (a frame runs at each wake-up),
// against draining the same channel without handling the events (the floor). Prints lines per
// second for both, the ratio, and wake-ups per 1,000 lines and per poll.
#include <fmt/core.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "app/activity.h"
#include "app/downloads/downloads.h"
#include "depot/depot_process.h"

namespace {

namespace fs = std::filesystem;
using namespace orvik;
using clock_type = std::chrono::steady_clock;

constexpr int kLines = 100000;

// Counts wake-ups and lets a simulated frame sleep until one arrives. The mutex guards both
// counters while they are changed: count grows with each wake-up, and seen is the count at the
// last frame.
struct Wakes {
  std::mutex mutex;
  std::condition_variable changed;
  long count = 0;
  long seen = 0;

  // The returned function holds a pointer to this object, so the object must outlive whatever may
  // still call it. Both runs declare it before the process for that reason: locals are destroyed
  // in reverse order.
  platform::Waker waker() {
    return [this] {
      std::lock_guard lock(mutex);
      ++count;
      changed.notify_all();
    };
  }
  // One simulated frame: waits for a wake-up that the last frame didn't see.
  void next_frame() {
    std::unique_lock lock(mutex);
    // The condition is checked before sleeping, so a wake-up that came between two frames isn't
    // lost. Several wake-ups merge into one frame: if count goes from 3 to 7, a single frame takes
    // them all. After 100 ms the frame runs anyway, so a quiet process can't stall the loop.
    changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return count > seen; });
    seen = count;
  }
};

struct Run {
  double seconds = 0;
  long wakes = 0;
  long polls = 0;
};

fs::path make_tool(const fs::path& folder) {
  fs::create_directories(folder);
  {
    // The inner block closes the file, so its last buffered lines are on disk before the script
    // reads them.
    std::ofstream lines(folder / "lines.txt", std::ios::binary);
    for (int i = 0; i < kLines; ++i) {
      // For i = 50,000 this writes " 50.00% game/Resources/GJ_GameSheet50000-uhd.png".
      lines << fmt::format(" {:.2f}% game/Resources/GJ_GameSheet{:05}-uhd.png\n",
                           100.0 * i / kLines, i);
    }
  }
  fs::path program = folder / "DepotDownloader";
  {
    // Closed by the end of the block as well: Linux refuses to execute a file that is still open
    // for writing.
    std::ofstream script(program, std::ios::binary);
    // With exec, cat replaces the shell, so the process being watched is the one that writes the
    // lines. The script ignores its arguments, so the request doesn't affect its output.
    script << "#!/bin/sh\nexec cat '" << (folder / "lines.txt").string() << "'\n";
  }
  fs::permissions(program, fs::perms::owner_all);
  return program;
}

depot::DownloadRequest request(const fs::path& folder) {
  return depot::DownloadRequest{.entry = gd::CatalogEntry{gd::GdVersion::from_str("2.2074").value(),
                                                          gd::ManifestId{1}, gd::GdPlatform::Windows},
                                .dir = folder / "game",
                                .username = std::nullopt,
                                .remember_password = true,
                                .qr = true,
                                .manifest_only = false};
}

Run through_downloads(const fs::path& program, const fs::path& folder) {
  Wakes wakes;
  app::downloads::Downloads downloads;
  app::Activity activity;
  // The clock starts before the process does, here and in drain_only, so both times include the
  // same start-up cost.
  auto start = clock_type::now();
  auto process = depot::DepotProcess::start(program, request(folder), wakes.waker());
  if (!process) return {};
  downloads.current.emplace(
      *InstanceName::from_str("Bench"), gd::GdVersion::from_str("2.2074").value(),
      app::downloads::SignIn{app::downloads::SignIn::Qr{}}, std::move(*process));
  Run run;
  for (;;) {
    wakes.next_frame();
    ++run.polls;
    auto update = downloads.poll(activity);
    // Ends when poll returns nothing or an update that carries an outcome.
    if (!update || update->outcome) break;
  }
  run.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
  run.wakes = wakes.count;
  return run;
}

Run drain_only(const fs::path& program, const fs::path& folder) {
  Wakes wakes;
  auto start = clock_type::now();
  auto process = depot::DepotProcess::start(program, request(folder), wakes.waker());
  if (!process) return {};
  Run run;
  for (bool exited = false; !exited;) {
    wakes.next_frame();
    ++run.polls;
    // The exit update only sets the flag; the rest of the batch is still walked before the outer
    // loop stops.
    for (const depot::DepotUpdate& update : process->drain()) {
      if (update.exited()) exited = true;
    }
  }
  run.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
  run.wakes = wakes.count;
  return run;
}

}  // namespace

int main() {
  // The process id keeps two benchmarks running at once out of each other's folder.
  fs::path folder = fs::temp_directory_path() / fmt::format("download_poll_bench.{}", ::getpid());
  fs::path program = make_tool(folder);
  Run best_ours{1e9, 0, 0};
  Run best_floor{1e9, 0, 0};
  for (int i = 0; i < 5; ++i) {
    Run ours = through_downloads(program, folder);
    Run floor = drain_only(program, folder);
    // The whole run is kept, not just its time, so the wake-ups and polls printed below belong to
    // the fastest run.
    if (ours.seconds < best_ours.seconds) best_ours = ours;
    if (floor.seconds < best_floor.seconds) best_floor = floor;
  }
  auto per_second = [](const Run& r) { return kLines / r.seconds; };
  // This ratio is our time over the floor's, the reverse of bench::report: 1.5 means handling the
  // events takes half as long again as draining alone, and lower is better.
  fmt::print("download poll: {:.0f} lines/s through Downloads::poll, {:.0f} lines/s draining only, "
             "ratio {:.2f} (goal at most 2)\n",
             per_second(best_ours), per_second(best_floor), best_ours.seconds / best_floor.seconds);
  fmt::print("download poll: {:.2f} wakes per 1,000 lines ({:.2f} draining only), {:.3f} wakes "
             "per poll (goal at most 1)\n",
             1000.0 * best_ours.wakes / kLines, 1000.0 * best_floor.wakes / kLines,
             static_cast<double>(best_ours.wakes) / static_cast<double>(best_ours.polls));
  // With an error code, a failed clean-up doesn't throw after the results are printed.
  std::error_code ec;
  fs::remove_all(folder, ec);
  return 0;
}
