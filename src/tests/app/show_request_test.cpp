#include "app/show_request.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "test_support/temp_dir.h"

namespace orvik::app {
namespace {

namespace fs = std::filesystem;

// The answer comes after the callback ran: a count read once ask_to_show returned is final.
struct Shows {
  std::mutex mutex;
  int count = 0;

  std::function<void()> callback() {
    return [this] {
      std::lock_guard lock(mutex);
      ++count;
    };
  }
  int now() {
    std::lock_guard lock(mutex);
    return count;
  }
};

// Sends raw bytes to the socket and closes; what a confused or hostile caller might do.
void send_raw(const fs::path& socket_path, const std::string& bytes) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un un{};
  un.sun_family = AF_UNIX;
  std::strcpy(un.sun_path, socket_path.c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&un), sizeof un), 0);
  if (!bytes.empty()) {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  ::close(fd);
}

TEST(ShowRequests, ASecondStartReachesTheFirstOnlyWithTheRequest) {
  test_support::TempDir dir;
  Shows shows;
  auto listener = ShowRequests::listen(dir.path(), shows.callback());
  ASSERT_TRUE(listener);
  const fs::path socket_path = dir.path() / kShowSocketName;
  struct stat st {};
  ASSERT_EQ(::lstat(socket_path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Anything but the request is dropped, and the listener goes on answering.
  send_raw(socket_path, "");
  send_raw(socket_path, "quit\n");
  send_raw(socket_path, "sho");
  EXPECT_TRUE(ask_to_show(dir.path()));
  EXPECT_EQ(shows.now(), 1);
  EXPECT_TRUE(ask_to_show(dir.path()));
  EXPECT_EQ(shows.now(), 2);

  listener.reset();
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket_path))) << "the socket outlived its listener";
  EXPECT_FALSE(ask_to_show(dir.path(), std::chrono::milliseconds(100)));
  EXPECT_EQ(shows.now(), 2);
}

TEST(ShowRequests, NoListenerAnswersFalseAndWritesNothing) {
  test_support::TempDir dir;
  EXPECT_FALSE(ask_to_show(dir.path()));
  EXPECT_TRUE(fs::is_empty(dir.path()));
  // A socket an ended run left behind: nobody answers it, and the next listener replaces it.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un un{};
  un.sun_family = AF_UNIX;
  std::strcpy(un.sun_path, (dir.path() / kShowSocketName).c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&un), sizeof un), 0);
  ::close(fd);
  EXPECT_FALSE(ask_to_show(dir.path()));
  Shows shows;
  auto listener = ShowRequests::listen(dir.path(), shows.callback());
  ASSERT_TRUE(listener);
  EXPECT_TRUE(ask_to_show(dir.path()));
  EXPECT_EQ(shows.now(), 1);
}

// A socket's address holds about a hundred bytes; a data folder can be deeper than that.
TEST(ShowRequests, ADeepDataFolderIsReachedToo) {
  test_support::TempDir dir;
  const fs::path deep = dir.path() / std::string(60, 'a') / std::string(60, 'b');
  fs::create_directories(deep);
  ASSERT_GT((deep / kShowSocketName).string().size(), sizeof(sockaddr_un::sun_path));
  Shows shows;
  auto listener = ShowRequests::listen(deep, shows.callback());
  ASSERT_TRUE(listener);
  EXPECT_TRUE(fs::exists(fs::symlink_status(deep / kShowSocketName)));
  EXPECT_TRUE(ask_to_show(deep));
  EXPECT_EQ(shows.now(), 1);
}

}  // namespace
}  // namespace orvik::app
