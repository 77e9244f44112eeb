#pragma once

// Runs a piece of work in a forked child, so that a test can see how far the work raised the
// process's peak memory, and so that a hang or a crash stays in the child.
//
// Fork only while the test runs on one thread. A fork copies the calling thread alone, and a lock
// any other thread held at that instant stays held in the child for good: the sanitizer's
// allocator takes one on every refill, so a server started before the fork hangs the child now
// and then. Whatever needs threads of its own starts in the child, in `prepare`.

#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "platform/thread.h"

namespace orvik::testing {

// The sanitizer build (AddressSanitizer with UndefinedBehaviorSanitizer).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// Under AddressSanitizer freed memory waits in a quarantine of hundreds of megabytes, so the
// peak says nothing about what the code holds.
inline constexpr bool kMeasuresMemory = !kSanitized;

// The ceiling on what one hostile input may add to the launcher's memory.
inline constexpr std::int64_t kMemoryHeadroomKib = 100 * 1024;

struct ChildRun {
  std::string result;                // what the work returned
  std::int64_t peak_growth_kib = 0;  // peak resident memory above where it stood at the start
  bool finished = false;             // the child exited normally after the work
};

// How long a child may take. Wall time can't tell: on a loaded machine, and in the sanitizer
// build, sound work takes many times as long. A hung child either sleeps (blocked on a FIFO, a
// lock, a read that never comes), using no CPU with no thread runnable or waiting on the disk,
// or spins, using CPU past anything its work needs. Either is killed and fails the test; a child
// that is only slow is waited for.
struct ChildDeadline {
  std::chrono::seconds cpu;  // CPU time, all threads together, in the Release build
  std::chrono::seconds asleep = std::chrono::seconds(5);  // wall time asleep on end
};

// The sanitizer build runs the same work on several times the CPU.
inline constexpr int kCpuSlowdown = kSanitized ? 5 : 1;

// Far beyond what any child here needs.
inline constexpr ChildDeadline kChildDeadline{.cpu = std::chrono::seconds(60)};
// For work that opens or reads a special file (a FIFO, a device, a huge sparse file), which
// answers at once when sound: a fault that blocks on it fails the test within seconds, one that
// reads it without end within seconds of CPU, instead of holding the test until ctest's timeout.
inline constexpr ChildDeadline kSpecialFileDeadline{.cpu = std::chrono::seconds(5)};
// Resident memory no child here comes near, sanitizer included: a runaway is killed at it even
// where the memory bound below can't apply.
inline constexpr std::int64_t kRunawayResidentKib = 2 * 1024 * 1024;

// Bounds on what a child's work may take, so that a fault letting an input grow without end
// fails its test at once instead of filling the disk or the machine's memory.
struct ChildBounds {
  std::uint64_t file_bytes = 0;  // the largest file the work may write; 0: no bound
  // Address space the work may add to what the child holds at the start; 0: no bound. Never
  // applied under AddressSanitizer, whose shadow memory is reserved up front.
  std::uint64_t memory_bytes = 0;
};

// Applies `bounds` to the calling process: called in the child, in `prepare`. A write past the
// file bound then fails with EFBIG (the signal that would end the child is ignored), and an
// allocation past the memory bound fails.
inline void bound_child(const ChildBounds& bounds) {
  if (bounds.file_bytes != 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit file{bounds.file_bytes, bounds.file_bytes};
    if (::setrlimit(RLIMIT_FSIZE, &file) != 0) ::_exit(4);
  }
  if (bounds.memory_bytes != 0 && kMeasuresMemory) {
    // The address space in use now: the first number of statm, in pages.
    unsigned long long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%llu", &pages) != 1) ::_exit(4);
    std::fclose(statm);
    const std::uint64_t in_use = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const rlimit memory{in_use + bounds.memory_bytes, in_use + bounds.memory_bytes};
    if (::setrlimit(RLIMIT_AS, &memory) != 0) ::_exit(4);
  }
}

namespace detail {

// What the parent sees of a running child at one moment.
struct ChildLook {
  std::chrono::nanoseconds cpu{0};  // CPU used so far, all threads
  bool busy = false;                // a thread runnable, or waiting on the disk or a page
  std::int64_t resident_kib = 0;
};

inline ChildLook look_at(pid_t child, std::optional<clockid_t> clock) {
  ChildLook look;
  timespec used{};
  if (clock && ::clock_gettime(*clock, &used) == 0) {
    look.cpu = std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
  }
  const std::string proc = "/proc/" + std::to_string(child);
  if (DIR* tasks = ::opendir((proc + "/task").c_str())) {
    while (const dirent* entry = ::readdir(tasks)) {
      if (entry->d_name[0] == '.') continue;
      std::FILE* stat = std::fopen((proc + "/task/" + entry->d_name + "/stat").c_str(), "r");
      if (stat == nullptr) continue;
      char line[1024] = {};
      const std::size_t n = std::fread(line, 1, sizeof line - 1, stat);
      std::fclose(stat);
      // The state follows the command's name in parentheses, which may hold anything.
      const char* close = std::strrchr(line, ')');
      if (close == nullptr || close + 2 >= line + n) continue;
      if (close[2] == 'R' || close[2] == 'D') look.busy = true;
    }
    ::closedir(tasks);
  }
  if (std::FILE* statm = std::fopen((proc + "/statm").c_str(), "r")) {
    unsigned long long size = 0;
    unsigned long long resident = 0;
    if (std::fscanf(statm, "%llu %llu", &size, &resident) == 2) {
      look.resident_kib = static_cast<std::int64_t>(resident) * ::sysconf(_SC_PAGESIZE) / 1024;
    }
    std::fclose(statm);
  }
  return look;
}

}  // namespace detail

// `prepare` runs in the child before the work and counts towards no memory figure. A child that
// outlives `deadline` (it sleeps, spins or swells) is killed and fails the test.
inline ChildRun run_in_child(const std::function<void()>& prepare,
                             const std::function<std::string()>& work,
                             ChildDeadline deadline = kChildDeadline) {
  using namespace std::chrono;
  int fds[2];
  if (::pipe(fds) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  std::cout.flush();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    prepare();
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const std::string result = work();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    const std::int64_t growth = after.ru_maxrss - before.ru_maxrss;
    std::string message(reinterpret_cast<const char*>(&growth), sizeof growth);
    message += result;
    const char* at = message.data();
    std::size_t left = message.size();
    while (left > 0) {
      const ssize_t n = ::write(fds[1], at, left);
      if (n <= 0) ::_exit(2);
      at += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::optional<clockid_t> clock = clockid_t{};
  if (::clock_getcpuclockid(child, &*clock) != 0) {
    ADD_FAILURE() << "no CPU clock for the child";
    clock.reset();
  }
  const nanoseconds cpu_allowed = deadline.cpu * kCpuSlowdown;
  // Looked at ten times a second; a look that finds a tenth of the time since the last one
  // spent on the CPU finds the child awake.
  constexpr milliseconds kLook{100};
  std::string message;
  std::string killed;  // how the child was stuck, when it was killed
  char buffer[4096];
  nanoseconds cpu{0};
  auto next_look = steady_clock::now() + kLook;
  auto awake_at = steady_clock::now();
  for (;;) {
    const auto wait = duration_cast<milliseconds>(next_look - steady_clock::now());
    pollfd ready{fds[0], POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(std::max<long long>(wait.count(), 0)));
    if (polled < 0 && errno != EINTR) {
      killed = std::string("was left unwatched: ") + std::strerror(errno);
      ::kill(child, SIGKILL);
      break;
    }
    if (polled > 0) {
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      message.append(buffer, static_cast<std::size_t>(n));
    }
    const auto now = steady_clock::now();
    if (now < next_look) continue;
    next_look = now + kLook;
    const detail::ChildLook look = detail::look_at(child, clock);
    if (look.busy || look.cpu - cpu >= kLook / 10) awake_at = now;
    cpu = look.cpu;
    if (cpu > cpu_allowed) {
      killed = "used more than " + std::to_string(duration_cast<seconds>(cpu_allowed).count()) +
               " s of CPU";
    } else if (now - awake_at > deadline.asleep) {
      killed = "slept for " + std::to_string(deadline.asleep.count()) + " s on end";
    } else if (look.resident_kib > kRunawayResidentKib) {
      killed = "held " + std::to_string(look.resident_kib) + " KiB";
    }
    if (!killed.empty()) {
      ::kill(child, SIGKILL);
      break;
    }
  }
  ::close(fds[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(killed.empty()) << "the child was stuck: it " << killed;
  ChildRun run;
  run.finished =
      killed.empty() && WIFEXITED(status) && WEXITSTATUS(status) == 0 && message.size() >= 8;
  if (run.finished) {
    std::memcpy(&run.peak_growth_kib, message.data(), sizeof run.peak_growth_kib);
    run.result = message.substr(sizeof run.peak_growth_kib);
  }
  return run;
}

inline ChildRun run_in_child(const std::function<std::string()>& work) {
  return run_in_child([] {}, work);
}

// Fails the test when the child didn't finish or its memory rose past the headroom.
inline void expect_light(const ChildRun& run, const std::string& what) {
  EXPECT_TRUE(run.finished) << what;
  if (kMeasuresMemory) {
    EXPECT_LT(run.peak_growth_kib, kMemoryHeadroomKib) << what;
  }
  std::cout << "[ memory   ] " << what << ": peak grew " << run.peak_growth_kib << " KiB\n";
}

// Forks a child that starts `workers` threads, each calling `work` over and over, waits until
// they made `steps` calls in all and then leaves through the normal exit path, as the launcher
// quits with jobs still running. The child's wait status, or -1 when there is no child.
// The test program's own clean-ups at exit run in the child as well: each leaves alone what a
// process other than the one that made it holds (the test CA's folder among them).
inline int exit_status_while_workers_run(int workers, int steps, std::function<void()> work) {
  // The child's exit flushes the output buffers it was forked with: empty them first, or what
  // the parent had buffered would be written twice.
  std::cout.flush();
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    static std::atomic<int> calls{0};
    for (int t = 0; t < workers; ++t) {
      platform::spawn_detached([work] {
        for (;;) {
          work();
          calls.fetch_add(1);
        }
      });
    }
    while (calls.load() < steps) {
    }
    std::exit(0);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child ? status : -1;
}

}  // namespace orvik::testing
