#pragma once

// Runs a read that could block (a FIFO, a special file) in a forked child under a deadline of a
// few seconds, so that a reader that blocks fails its test at once instead of hanging the suite
// until ctest gives up. Fork only while the test runs on one thread.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

namespace orvik::testing {

// Far more than any of these reads takes, even under the sanitizer on a loaded machine.
inline constexpr std::chrono::seconds kBlockingReadDeadline{10};

// What `work` returned in the child; none when the child didn't finish in time (it is then
// killed) or didn't end normally.
inline std::optional<std::string> within_deadline(
    const std::function<std::string()>& work,
    std::chrono::milliseconds patience = kBlockingReadDeadline) {
  int fds[2];
  if (::pipe(fds) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return std::nullopt;
  }
  std::cout.flush();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    const std::string result = work();
    const char* at = result.data();
    std::size_t left = result.size();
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
  bool stuck = false;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{fds[0], POLLIN, 0};
    const int polled = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) {
      stuck = true;
      ::kill(child, SIGKILL);
      break;
    }
    char buffer[4096];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    message.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(stuck) << "the read was still blocked after " << patience.count() << " ms";
  if (stuck || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return message;
}

}  // namespace orvik::testing
