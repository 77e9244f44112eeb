#pragma once

// Runs a piece of work in a forked child, so that a test can see how far the work raised the
// process's peak memory, and so that a hang or a crash stays in the child.
//
// Fork only while the test runs on one thread. A fork copies the calling thread alone, and a lock
// any other thread held at that instant stays held in the child for good: the sanitizer's
// allocator takes one on every refill, so a server started before the fork hangs the child now
// and then. Whatever needs threads of its own starts in the child, in `prepare`.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>

#include "platform/thread.h"

namespace orvik::testing {

// Under AddressSanitizer freed memory waits in a quarantine of hundreds of megabytes, so the
// peak says nothing about what the code holds.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMeasuresMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kMeasuresMemory = false;
#else
inline constexpr bool kMeasuresMemory = true;
#endif
#else
inline constexpr bool kMeasuresMemory = true;
#endif

// The ceiling on what one hostile input may add to the launcher's memory.
inline constexpr std::int64_t kMemoryHeadroomKib = 100 * 1024;

struct ChildRun {
  std::string result;                // what the work returned
  std::int64_t peak_growth_kib = 0;  // peak resident memory above where it stood at the start
  bool finished = false;             // the child exited normally after the work
};

// Far beyond what any child here needs, even under the sanitizer on a loaded machine; a child
// still running then is stuck, and its test fails instead of waiting out the test's own timeout.
inline constexpr std::chrono::seconds kChildDeadline{300};
// For work that opens or reads a special file (a FIFO, a device, a huge sparse file), which
// answers at once when sound: a fault that blocks on it or reads it without end fails the test
// within seconds instead of holding it until ctest's own timeout.
inline constexpr std::chrono::seconds kSpecialFileDeadline{5};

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

// `prepare` runs in the child before the work and counts towards nothing. A child still running
// at `deadline` is killed and fails the test.
inline ChildRun run_in_child(const std::function<void()>& prepare,
                             const std::function<std::string()>& work,
                             std::chrono::seconds deadline = kChildDeadline) {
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
  std::string message;
  char buffer[4096];
  const auto until = std::chrono::steady_clock::now() + deadline;
  bool stuck = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd ready{fds[0], POLLIN, 0};
    const int polled = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) {
      stuck = true;
      ::kill(child, SIGKILL);
      break;
    }
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    message.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(stuck) << "the child was still running after " << deadline.count() << " s";
  ChildRun run;
  run.finished =
      !stuck && WIFEXITED(status) && WEXITSTATUS(status) == 0 && message.size() >= 8;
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
