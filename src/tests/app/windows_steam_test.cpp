#include "app/windows_steam.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "../platform/stand_in.h"
#include "test_support/temp_dir.h"

namespace orvik::app {
namespace {

namespace fs = std::filesystem;

std::string said(const std::optional<Notice>& n) {
  if (!n) return "none";
  return n->failed ? "failed: " + n->text : n->text;
}

// The first line written into a FIFO, or what came of it when none is written within a few
// seconds. Opened for reading and writing, so that the open can't block, and polled.
std::string first_line_within(const fs::path& fifo, std::chrono::seconds patience) {
  const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "can't open the FIFO";
  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::string got;
  while (got.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) == 0) {
      got += "(nothing more within the deadline)";
      break;
    }
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return got;
}

TEST(SteamNeededNotice, OpensSteamOnlyWhenItIsSurelyNotRunning) {
  test_support::TempDir t;
  const fs::path fifo = t / "opened";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  orvik::testing::write_script(t / "opener", "printf '%s\\n' \"$@\" > '" + fifo.native() + "'\n");
  const fs::path never = t / "no opener";
  auto answer = [](std::expected<bool, std::error_code> a) { return [a] { return a; }; };
  const auto unreadable = std::unexpected(std::make_error_code(std::errc::permission_denied));

  EXPECT_EQ(said(steam_needed_notice(answer(true), never)), "none");
  EXPECT_EQ(said(steam_needed_notice(answer(unreadable), never)), "none");
  EXPECT_EQ(said(steam_needed_notice(answer(false), never)), "failed: Steam isn't running");
  EXPECT_EQ(said(steam_needed_notice(answer(false), t / "opener")),
            "failed: Starting Steam, press Play again once it's open");
  // The opener gets the link as its one argument.
  EXPECT_EQ(first_line_within(fifo, std::chrono::seconds(10)), "steam://open/main\n");
}

}  // namespace
}  // namespace orvik::app
