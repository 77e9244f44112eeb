/*
 * Passes one fixed message over a Unix stream socket: a caller sends the request, the other end
 * runs a callback and answers. `listen` readies the socket and a stop pipe, then the constructor
 * starts a thread that runs `serve` on the State. ask_to_show is the calling end; both ends build
 * the address with address_in and exchange bytes through send_all and read_exactly. The destructor
 * stops the thread through the pipe, joins it and only then looks at the socket file.
 */
#include "app/show_request.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/fd.h"

namespace orvik::app {

namespace {

using platform::FileDescriptor;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kRequest = "show\n";
constexpr std::string_view kAnswer = "ok\n";

// A socket's address holds about a hundred bytes of path; a longer data folder is reached
// through a descriptor of the folder instead.
struct Address {
  sockaddr_un un{};
  // Has to stay open until bind or connect has run, since the /proc/self/fd path in `un` leads
  // nowhere once it closes.
  FileDescriptor folder;
  bool ok = false;
};

Address address_in(const std::filesystem::path& data_dir) {
  Address a;
  a.un.sun_family = AF_UNIX;
  std::string path = (data_dir / kShowSocketName).string();
  // `>=` leaves room for the closing NUL: with Linux's 108 bytes, a path of 107 characters still
  // fits and one of 108 goes through the folder.
  if (path.size() >= sizeof(a.un.sun_path)) {
    a.folder = FileDescriptor(::open(data_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!a.folder) return a;
    path = "/proc/self/fd/" + std::to_string(a.folder.get()) + "/" + std::string(kShowSocketName);
  }
  std::memcpy(a.un.sun_path, path.c_str(), path.size() + 1);
  a.ok = true;
  return a;
}

// The kernel supplies the peer's user id, so the other end can't claim another; a failed lookup
// counts as a stranger.
bool same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == ::geteuid();
}

// Reads until `want` came whole, anything else came, the other end closed or time ran out.
bool read_exactly(int fd, std::string_view want, Clock::time_point until) {
  std::string got;
  char buffer[16];
  while (got.size() < want.size()) {
    // Rounded up, so 0.4 ms left still waits 1 ms instead of counting as run out. Taken anew each
    // round, so a caller sending byte by byte gets no extra time.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Asks for no more than is missing: after "sh" of "show\n", at most 3 bytes.
    const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, want.size() - got.size()), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got.append(buffer, static_cast<std::size_t>(n));
    // A wrong byte ends the read at once instead of holding the thread until the deadline.
    if (!want.starts_with(got)) return false;
  }
  return true;
}

void send_all(int fd, std::string_view text) {
  while (!text.empty()) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error; without it SIGPIPE could end the
    // whole process.
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

struct ShowRequests::State {
  FileDescriptor socket;
  FileDescriptor stop_read;
  FileDescriptor stop_write;
  std::filesystem::path path;
  ino_t inode = 0;
  std::function<void()> show;

  void serve() {
    for (;;) {
      pollfd p[2] = {{socket.get(), POLLIN, 0}, {stop_read.get(), POLLIN, 0}};
      if (::poll(p, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Checked before the socket, so a caller waiting at shutdown can't delay the stop.
      if (p[1].revents != 0) return;
      if (p[0].revents & (POLLERR | POLLNVAL)) return;
      if (!(p[0].revents & POLLIN)) continue;
      FileDescriptor caller(::accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!caller || !same_user(caller.get())) continue;
      // One caller at a time, and a slow one only for a moment.
      if (!read_exactly(caller.get(), kRequest, Clock::now() + std::chrono::seconds(1))) continue;
      // Runs on the serving thread, not the one that called `listen`, and before the answer: the
      // caller's "ok" means `show` has returned.
      show();
      send_all(caller.get(), kAnswer);
    }
  }
};

ShowRequests::ShowRequests(std::unique_ptr<State> state) : state_(std::move(state)) {
  // The thread borrows the State by plain pointer, which holds because the destructor joins before
  // state_ goes.
  thread_ = std::thread([s = state_.get()] { s->serve(); });
}

ShowRequests::~ShowRequests() {
  const char stop = 1;
  // The byte makes the endless poll in `serve` return. The State still holds the read end, so the
  // write works even if the thread has already ended.
  while (::write(state_->stop_write.get(), &stop, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  // Only the socket this run made: never one a later launcher put in its place.
  struct stat now {};
  if (::lstat(state_->path.c_str(), &now) == 0 && now.st_ino == state_->inode) {
    ::unlink(state_->path.c_str());
  }
}

std::unique_ptr<ShowRequests> ShowRequests::listen(const std::filesystem::path& data_dir,
                                                   std::function<void()> show) {
  auto state = std::make_unique<State>();
  // The real path, used for lstat, chmod and unlink; the address may hold the /proc form instead.
  state->path = data_dir / kShowSocketName;
  state->show = std::move(show);
  Address address = address_in(data_dir);
  if (!address.ok) return nullptr;
  state->socket = FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!state->socket) return nullptr;
  // What an earlier run left: no launcher answers there while this one holds the lock.
  struct stat old {};
  if (::lstat(state->path.c_str(), &old) == 0 && S_ISSOCK(old.st_mode)) {
    ::unlink(state->path.c_str());
  }
  if (::bind(state->socket.get(), reinterpret_cast<const sockaddr*>(&address.un),
             sizeof address.un) != 0) {
    return nullptr;
  }
  struct stat made {};
  // The mode is set before listen, as no one can connect until then. The inode noted here is what
  // the destructor compares.
  if (::chmod(state->path.c_str(), 0600) != 0 || ::lstat(state->path.c_str(), &made) != 0 ||
      ::listen(state->socket.get(), 4) != 0) {
    ::unlink(state->path.c_str());
    return nullptr;
  }
  state->inode = made.st_ino;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    ::unlink(state->path.c_str());
    return nullptr;
  }
  state->stop_read = FileDescriptor(pipe_fds[0]);
  state->stop_write = FileDescriptor(pipe_fds[1]);
  return std::unique_ptr<ShowRequests>(new ShowRequests(std::move(state)));
}

bool ask_to_show(const std::filesystem::path& data_dir, std::chrono::milliseconds patience) {
  Address address = address_in(data_dir);
  if (!address.ok) return false;
  FileDescriptor s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s) return false;
  int rc = 0;
  do {
    rc = ::connect(s.get(), reinterpret_cast<const sockaddr*>(&address.un), sizeof address.un);
  } while (rc != 0 && errno == EINTR);
  // The listener's user is checked before anything is sent. A refused or missing socket gives
  // false without waiting out `patience`.
  if (rc != 0 || !same_user(s.get())) return false;
  send_all(s.get(), kRequest);
  return read_exactly(s.get(), kAnswer, Clock::now() + patience);
}

}  // namespace orvik::app
