// DepotDownloader's output path: 100,000 lines through the reader (classification and the
// channel to an owner that drains at every wake-up), against a plain read-and-split loop over
// the same bytes. Also counts wake-ups per 1,000 lines, against one per line.
#include <fmt/core.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_report.h"
#include "depot/depot_process.h"
#include "platform/channel.h"
#include "platform/fd.h"
#include "platform/waker.h"

namespace {

using orvik::depot::DepotUpdate;
using clock_type = std::chrono::steady_clock;

constexpr int kLines = 100000;

// What a download prints: mostly progress lines, some other lines, a QR code at the start.
std::vector<std::string> make_lines() {
  std::vector<std::string> lines;
  lines.reserve(kLines);
  for (int i = 0; i < kLines; ++i) {
    if (i < 30) {
      lines.push_back("\u2588\u2588  \u2588\u2588\u2588\u2588    \u2588\u2588  \u2588\u2588\n");
    } else if (i % 50 == 0) {
      lines.push_back(fmt::format("Pre-allocating game/Resources/sheet{:05}.png\n", i));
    } else {
      lines.push_back(fmt::format(" {:.2f}% game/Resources/GJ_GameSheet{:05}-uhd.png\n",
                                  100.0 * i / kLines, i));
    }
  }
  return lines;
}

// Writes the lines into a pipe, one write per line as the tool prints them, or in large
// pieces to measure the reading side alone.
bool g_bulk = false;

template <class Reader>
double timed_run(const std::vector<std::string>& lines, Reader&& read_all) {
  int fds[2];
  if (::pipe(fds) != 0) return 0;
  orvik::platform::FileDescriptor read_end(fds[0]), write_end(fds[1]);
  auto start = clock_type::now();
  std::thread writer([&] {
    std::string piece;
    for (const std::string& line : lines) {
      if (!g_bulk) {
        (void)orvik::platform::write_all(write_end.get(), line);
        continue;
      }
      piece += line;
      if (piece.size() >= 65536) {
        (void)orvik::platform::write_all(write_end.get(), piece);
        piece.clear();
      }
    }
    (void)orvik::platform::write_all(write_end.get(), piece);
    write_end.reset();
  });
  read_all(read_end.get());
  writer.join();
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

struct OursResult {
  double seconds = 0;
  long wakes = 0;
  long updates = 0;
};

OursResult run_ours(const std::vector<std::string>& lines) {
  OursResult result;
  std::mutex mutex;
  std::condition_variable cv;
  long pending_wakes = 0;
  std::atomic<bool> done = false;
  orvik::platform::Waker notify([&] {
    std::lock_guard lock(mutex);
    ++pending_wakes;
    ++result.wakes;
    cv.notify_one();
  });
  result.seconds = timed_run(lines, [&](int fd) {
    auto [tx, rx] = orvik::platform::channel<DepotUpdate>();
    // The owner: sleeps until woken, then takes everything waiting.
    std::thread owner([&, rx = std::move(rx)]() mutable {
      for (;;) {
        {
          std::unique_lock lock(mutex);
          cv.wait(lock, [&] { return pending_wakes > 0 || done.load(); });
          pending_wakes = 0;
        }
        result.updates += static_cast<long>(rx.drain().size());
        if (done.load()) {
          result.updates += static_cast<long>(rx.drain().size());
          return;
        }
      }
    });
    orvik::depot::forward_lines(fd, tx, notify);
    {
      std::lock_guard lock(mutex);
      done = true;
      cv.notify_one();
    }
    owner.join();
  });
  return result;
}

double run_reference(const std::vector<std::string>& lines, long& counted) {
  return timed_run(lines, [&](int fd) {
    std::string pending;
    char buffer[8192];
    long count = 0;
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      std::size_t start = 0;
      for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
        ++count;
      }
      pending.erase(0, start);
    }
    counted = count;
  });
}

void run_case(const std::vector<std::string>& lines, bool bulk, const char* label) {
  g_bulk = bulk;
  // Best of three, to keep scheduling noise out of both sides.
  OursResult best;
  double reference = 0;
  long reference_lines = 0;
  for (int round = 0; round < 3; ++round) {
    OursResult ours = run_ours(lines);
    if (round == 0 || ours.seconds < best.seconds) best = ours;
    double ref = run_reference(lines, reference_lines);
    if (round == 0 || ref < reference) reference = ref;
  }
  if (best.updates != kLines || reference_lines != kLines) {
    fmt::print("depot output {}: lost lines (ours {}, reference {})\n", label, best.updates,
               reference_lines);
    std::exit(1);
  }
  bench::report(fmt::format("depot output {}: time per line", label), best.seconds / kLines * 1e9,
                reference / kLines * 1e9, "ns");
  bench::report_rate(fmt::format("depot output {}: lines per second", label), kLines / best.seconds,
                kLines / reference, "lines/s");
  // The reference here is one wake-up per line, as waking after every send would give.
  bench::report(fmt::format("depot output {}: wakes per 1,000 lines", label),
                1000.0 * best.wakes / kLines, 1000.0, "wakes");
}

}  // namespace

int main() {
  const std::vector<std::string> lines = make_lines();
  run_case(lines, false, "(a write per line)");
  run_case(lines, true, "(64 KiB writes)");
  return 0;
}
