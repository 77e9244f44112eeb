#include "fs/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "common/try.h"
#include "platform/os_error.h"

namespace orvik::fs {
namespace {

namespace stdfs = std::filesystem;
using platform::FileDescriptor;

// Background jobs write too, so the hook is read atomically.
std::atomic<FileHook*> active_hook = nullptr;

IoError last_error() {
  return os_error(platform::last_os_error());
}

std::unexpected<IoError> failed(std::error_code code) {
  return std::unexpected(os_error(code));
}

mode_t mode_bits(stdfs::perms mode) {
  return static_cast<mode_t>(mode) & 07777;
}

// Runs one disk change between the hook's two calls.
template <class Fn>
auto run(FileOp op, const stdfs::path& path, Fn&& fn) -> decltype(fn()) {
  FileHook* hook = active_hook.load();
  if (hook != nullptr && hook->before) {
    if (std::error_code ec = hook->before(op, path)) return failed(ec);
  }
  auto result = fn();
  if (result && hook != nullptr && hook->after) hook->after(op, path);
  return result;
}

// Durable writes end in fsync. Asking the kernel to start writing each chunk back as soon as
// it is written lets the disk work while the next chunk is produced, so the final flush has
// less left to wait for. Only a hint: a failure changes nothing but the timing.
constexpr std::size_t kWriteBackChunk = std::size_t{8} << 20;

void start_write_back(int fd, off_t from, std::size_t length) {
  (void)::sync_file_range(fd, from, static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
}

// A durable copy starts the write-back of each chunk as it lands.
std::error_code copy_bytes(int in, int out) {
  off_t written = 0;      // bytes copied so far
  off_t handed_back = 0;  // bytes whose write-back has been started
  auto hand_back = [&](bool all) {
    const auto pending = static_cast<std::size_t>(written - handed_back);
    if (pending == 0 || (!all && pending < kWriteBackChunk)) return;
    start_write_back(out, handed_back, pending);
    handed_back = written;
  };
  auto copied = copy_contents(in, out, [&](std::size_t bytes) {
    written += static_cast<off_t>(bytes);
    hand_back(false);
    return true;
  });
  if (!copied) return copied.error();
  hand_back(true);
  return {};
}

std::error_code fsync_dir(const stdfs::path& dir) {
  FileDescriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return platform::last_os_error();
  if (::fsync(fd.get()) != 0) return platform::last_os_error();
  return {};
}

// Writes, flushes and closes; the first failure wins.
std::error_code fill(FileDescriptor& fd, std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); at += kWriteBackChunk) {
    const std::string_view chunk = bytes.substr(at, kWriteBackChunk);
    if (auto written = platform::write_all(fd.get(), chunk); !written) return written.error();
    if (bytes.size() > kWriteBackChunk)
      start_write_back(fd.get(), static_cast<off_t>(at), chunk.size());
  }
  if (::fsync(fd.get()) != 0) return platform::last_os_error();
  return fd.close();
}

// Twelve hex digits; a clash only costs another try.
std::string random_tail() {
  static std::atomic<std::uint64_t> counter = 0;
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    std::uint64_t mixed = (counter.fetch_add(1) << 24) ^ static_cast<std::uint64_t>(::getpid());
    std::memcpy(bytes, &mixed, sizeof bytes);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string tail;
  for (unsigned char b : bytes) {
    tail += kHex[b >> 4];
    tail += kHex[b & 15];
  }
  return tail;
}

// The temporaries this process has open: a sweep leaves them to their writers. Never
// destroyed: a worker may still be writing a file while the process exits.
struct LiveTemps {
  std::mutex mutex;
  std::set<std::string> names;
};
LiveTemps& live_temps() {
  static auto* const temps = new LiveTemps;
  return *temps;
}

// Spelled the same way by holders and sweeps, however the caller spelled the folder.
std::string live_key(const stdfs::path& folder, std::string_view name) {
  return join(folder, name).native();
}

// Holds a temporary's name in live_temps from its creation until it is renamed or removed.
class LiveTemp {
 public:
  LiveTemp() = default;
  LiveTemp(const LiveTemp&) = delete;
  LiveTemp& operator=(const LiveTemp&) = delete;
  ~LiveTemp() { release(); }

  // False when another writer of this process holds the name already.
  bool hold(const stdfs::path& temp) {
    release();
    std::string key = live_key(temp.parent_path(), temp.filename().native());
    LiveTemps& live = live_temps();
    std::lock_guard lock(live.mutex);
    if (!live.names.insert(key).second) return false;
    held_ = std::move(key);
    return true;
  }
  void release() {
    if (held_.empty()) return;
    LiveTemps& live = live_temps();
    std::lock_guard lock(live.mutex);
    live.names.erase(held_);
    held_.clear();
  }

 private:
  std::string held_;
};

// A new file beside `path` under a name nobody could have guessed, created exclusively and
// never through a link: whatever is planted at a predictable name is left alone.
std::expected<FileDescriptor, std::error_code> open_temp_sibling(const stdfs::path& path,
                                                                 std::string_view suffix,
                                                                 mode_t mode, stdfs::path& temp,
                                                                 LiveTemp& live) {
  constexpr int kAttempts = 64;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    temp = path;
    temp += std::string(suffix) + "-" + random_tail();
    if (!live.hold(temp)) continue;
    FileDescriptor fd(
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd) return fd;
    if (errno != EEXIST) return std::unexpected(platform::last_os_error());
  }
  live.release();
  return std::unexpected(std::make_error_code(std::errc::file_exists));
}

bool is_random_tail(std::string_view text) {
  return text.size() == 12 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool is_held_live(const stdfs::path& parent, std::string_view name) {
  LiveTemps& live = live_temps();
  std::lock_guard lock(live.mutex);
  return live.names.contains(live_key(parent, name));
}

// Calls `remove` with the folder's descriptor and the name of each regular file (links not
// followed) of `parent` that `stale` accepts by name and no writer of this process holds.
template <class Stale, class Remove>
void for_each_stale_temp(const stdfs::path& parent, Stale&& stale, Remove&& remove) {
  DIR* dir = ::opendir(parent.empty() ? "." : parent.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!stale(name)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || is_held_live(parent, name)) continue;
    remove(::dirfd(dir), entry->d_name);
  }
  ::closedir(dir);
}

// A kill between a temporary's creation and its rename leaves the temporary behind. Once the
// file is written again, the temporaries of its name that no writer of this process holds are
// removed: only regular files named exactly as open_temp_sibling names them. The caller flushes
// the folder after.
void sweep_stale_temps(const stdfs::path& path, std::string_view suffix) {
  const std::string own = path.filename().native();
  for_each_stale_temp(
      path.parent_path(),
      [&](std::string_view name) { return temp_target_name(name, suffix) == own; },
      [](int dir, const char* name) { (void)::unlinkat(dir, name, 0); });
}

// The durable writes go through a temporary too, so that nothing found at the name itself (a
// link, a second name of someone else's file) is ever written through.
constexpr std::string_view kDurableSuffix = kTempSuffix;

// Writes each piece as it comes; one buffer's worth is all that is held.
std::expected<void, IoError> pour(int fd, const Pieces& pieces) {
  std::string buffer(std::size_t{1} << 16, '\0');
  for (;;) {
    const std::size_t n = TRY(pieces(std::span(buffer)));
    if (n == 0) return {};
    if (auto written = platform::write_all(fd, std::string_view(buffer.data(), n)); !written) {
      return failed(written.error());
    }
  }
}

// The bytes through a fresh temporary sibling renamed over path. `write` fills the open file.
template <class Write>
std::expected<void, IoError> replace_through_temp(const stdfs::path& path,
                                                  std::string_view temp_suffix, stdfs::perms mode,
                                                  Write&& write) {
  stdfs::path temp;
  LiveTemp live;
  auto opened = open_temp_sibling(path, temp_suffix, mode_bits(mode), temp, live);
  if (!opened) return failed(opened.error());
  FileDescriptor fd = std::move(*opened);
  std::expected<void, IoError> result = write(fd.get());
  if (result) {
    if (std::error_code ec = fill(fd, {})) result = failed(ec);
  }
  if (result && ::rename(temp.c_str(), path.c_str()) != 0) result = std::unexpected(last_error());
  if (!result) {
    ::unlink(temp.c_str());
    return result;
  }
  live.release();
  sweep_stale_temps(path, temp_suffix);
  // The new name is in place; a failed folder flush only weakens durability, and reporting
  // it as a failed write would make callers retry a write that already happened.
  flush_dir(path.parent_path());
  return {};
}

class OwnFileCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "orvik.own-file"; }
  std::string message(int value) const override {
    switch (static_cast<OwnFileFault>(value)) {
      case OwnFileFault::NotRegular:
        return "not a regular file";
      case OwnFileFault::TooLarge:
        return "larger than " + std::to_string(kOwnFileCap >> 20) + " MiB";
    }
    return "unreadable file";
  }
};

}  // namespace

const std::error_category& own_file_category() {
  static const OwnFileCategory category;
  return category;
}

std::error_code make_error_code(OwnFileFault fault) {
  return {static_cast<int>(fault), own_file_category()};
}

std::string IoError::message() const {
  return detail.empty() ? platform::os_error_text(code) : detail;
}

IoError os_error(std::error_code code) {
  return IoError{code, {}};
}

IoError os_error(int errno_value) {
  return IoError{std::error_code(errno_value, std::system_category()), {}};
}

IoError error_with_text(std::errc kind, std::string text) {
  return IoError{std::make_error_code(kind), std::move(text)};
}

std::optional<std::string_view> temp_target_name(std::string_view name,
                                                 std::string_view temp_suffix) {
  constexpr std::size_t kTail = 12;
  const std::size_t tail_at = name.size() - std::min(name.size(), kTail);
  if (tail_at < temp_suffix.size() + 2 || !is_random_tail(name.substr(tail_at)) ||
      name[tail_at - 1] != '-') {
    return std::nullopt;
  }
  const std::string_view before = name.substr(0, tail_at - 1);
  if (!before.ends_with(temp_suffix)) return std::nullopt;
  return before.substr(0, before.size() - temp_suffix.size());
}

void remove_stale_temps(const stdfs::path& folder, std::string_view temp_suffix,
                        const std::function<bool(std::string_view name)>& made_for) {
  for_each_stale_temp(
      folder,
      [&](std::string_view name) {
        const std::optional<std::string_view> target = temp_target_name(name, temp_suffix);
        return target && made_for(*target);
      },
      [&](int dir, const char* name) {
        (void)run(FileOp::Remove, join(folder, name), [&]() -> std::expected<void, IoError> {
          if (::unlinkat(dir, name, 0) != 0) return std::unexpected(last_error());
          flush_dir(folder);
          return {};
        });
      });
}

std::expected<void, IoError> make_dirs(const stdfs::path& dir) {
  return run(FileOp::MakeDirs, dir, [&]() -> std::expected<void, IoError> {
    std::error_code ec;
    stdfs::create_directories(dir, ec);
    if (ec) return failed(ec);
    // create_directories is content with a link to a folder but not with a file.
    if (!stdfs::is_directory(dir, ec)) return std::unexpected(os_error(ENOTDIR));
    flush_dir(dir.parent_path());
    return {};
  });
}

std::expected<void, IoError> make_dir(const stdfs::path& dir) {
  return run(FileOp::MakeDir, dir, [&]() -> std::expected<void, IoError> {
    if (::mkdir(dir.c_str(), 0777) != 0) return std::unexpected(last_error());
    flush_dir(dir.parent_path());
    return {};
  });
}

std::expected<void, IoError> rename(const stdfs::path& from, const stdfs::path& to) {
  return run(FileOp::Rename, from, [&]() -> std::expected<void, IoError> {
    if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(last_error());
    // The move has happened: a failed flush must not be reported as a failed move, or the
    // caller would undo a move that is done.
    flush_dir(to.parent_path());
    if (from.parent_path() != to.parent_path()) flush_dir(from.parent_path());
    return {};
  });
}

std::expected<void, IoError> remove(const stdfs::path& path) {
  return run(FileOp::Remove, path, [&]() -> std::expected<void, IoError> {
    if (::remove(path.c_str()) != 0) return std::unexpected(last_error());
    flush_dir(path.parent_path());
    return {};
  });
}

std::expected<void, IoError> remove_all(const stdfs::path& path) {
  return run(FileOp::RemoveAll, path, [&]() -> std::expected<void, IoError> {
    std::error_code ec;
    stdfs::remove_all(path, ec);
    if (ec) return failed(ec);
    flush_dir(path.parent_path());
    return {};
  });
}

std::expected<void, IoError> write_atomic(const stdfs::path& path, std::string_view bytes,
                                          std::string_view temp_suffix, stdfs::perms mode) {
  return run(FileOp::WriteAtomic, path, [&]() -> std::expected<void, IoError> {
    return replace_through_temp(path, temp_suffix, mode,
                                [&](int fd) -> std::expected<void, IoError> {
                                  if (auto written = platform::write_all(fd, bytes); !written)
                                    return failed(written.error());
                                  return {};
                                });
  });
}

std::expected<void, IoError> write_atomic_from(const stdfs::path& path, const Pieces& pieces,
                                               std::string_view temp_suffix, stdfs::perms mode) {
  return run(FileOp::WriteAtomic, path, [&]() -> std::expected<void, IoError> {
    return replace_through_temp(path, temp_suffix, mode, [&](int fd) { return pour(fd, pieces); });
  });
}

std::expected<void, IoError> write_durable_from(const stdfs::path& path, const Pieces& pieces,
                                                stdfs::perms mode) {
  return run(FileOp::WriteDurable, path, [&]() -> std::expected<void, IoError> {
    return replace_through_temp(path, kDurableSuffix, mode,
                                [&](int fd) { return pour(fd, pieces); });
  });
}

std::expected<void, IoError> write_durable(const stdfs::path& path, std::string_view bytes,
                                           stdfs::perms mode) {
  return run(FileOp::WriteDurable, path, [&]() -> std::expected<void, IoError> {
    return replace_through_temp(path, kDurableSuffix, mode,
                                [&](int fd) -> std::expected<void, IoError> {
                                  if (auto written = platform::write_all(fd, bytes); !written)
                                    return failed(written.error());
                                  return {};
                                });
  });
}

std::expected<bool, std::error_code> copy_contents(int in, int out, const CopyChunk& chunk) {
  constexpr std::size_t kKernelChunk = std::size_t{8} << 20;
  bool kernel = true;
  std::vector<char> buffer;
  for (;;) {
    std::size_t n = 0;
    if (kernel) {
      const ssize_t got = ::copy_file_range(in, nullptr, out, nullptr, kKernelChunk, 0);
      if (got < 0) {
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
            errno != EPERM) {
          return std::unexpected(platform::last_os_error());
        }
        kernel = false;  // nothing was copied by the failed call; go on from the same offsets
        continue;
      }
      n = static_cast<std::size_t>(got);
    } else {
      if (buffer.empty()) buffer.resize(std::size_t{1} << 20);
      n = TRY(platform::read_some(in, buffer));
      if (n > 0) TRY(platform::write_all(out, std::string_view(buffer.data(), n)));
    }
    if (n == 0) return true;
    if (chunk && !chunk(n)) return false;
  }
}

std::expected<void, IoError> copy_durable(const stdfs::path& from, const stdfs::path& to) {
  return run(FileOp::CopyDurable, from, [&]() -> std::expected<void, IoError> {
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return std::unexpected(last_error());
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return std::unexpected(last_error());
    const mode_t mode = st.st_mode & 07777;
    return replace_through_temp(to, kDurableSuffix, stdfs::perms(0600),
                                [&](int out) -> std::expected<void, IoError> {
                                  std::error_code ec = copy_bytes(in.get(), out);
                                  if (!ec && ::fchmod(out, mode) != 0)
                                    ec = platform::last_os_error();
                                  if (ec) return failed(ec);
                                  return {};
                                });
  });
}

std::expected<FileDescriptor, IoError> create_new(const stdfs::path& path, stdfs::perms mode) {
  return run(FileOp::CreateNew, path, [&]() -> std::expected<FileDescriptor, IoError> {
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             mode_bits(mode)));
    if (!fd) return std::unexpected(last_error());
    return fd;
  });
}

std::expected<void, IoError> set_mode(const stdfs::path& path, stdfs::perms mode) {
  return run(FileOp::SetMode, path, [&]() -> std::expected<void, IoError> {
    if (::chmod(path.c_str(), mode_bits(mode)) != 0) return std::unexpected(last_error());
    return {};
  });
}

std::expected<std::string, IoError> read_file(const stdfs::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(last_error());
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(last_error());
  std::string bytes;
  const std::size_t hint = S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
  if (auto read = platform::read_all(fd.get(), bytes, hint); !read) return failed(read.error());
  return bytes;
}

std::expected<std::string, IoError> read_own_file(const stdfs::path& path, std::uint64_t cap,
                                                  LastLink last) {
  const int no_link = last == LastLink::Refuse ? O_NOFOLLOW : 0;
  // Non-blocking: a FIFO's open would otherwise wait for a writer that may never come.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | no_link));
  if (!fd) {
    // A link in the last step: refused like any other file that isn't a regular one.
    if (errno == ELOOP) return failed(make_error_code(OwnFileFault::NotRegular));
    return std::unexpected(last_error());
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(last_error());
  if (!S_ISREG(st.st_mode)) return failed(make_error_code(OwnFileFault::NotRegular));
  if (static_cast<std::uint64_t>(st.st_size) > cap) {
    return failed(make_error_code(OwnFileFault::TooLarge));
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  // The file may grow while it is read; the cap holds all the same.
  while (bytes.size() <= cap) {
    auto n = platform::read_some(fd.get(), buffer);
    if (!n) return failed(n.error());
    if (*n == 0) return bytes;
    bytes.append(buffer, *n);
  }
  return failed(make_error_code(OwnFileFault::TooLarge));
}

bool exists(const stdfs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool is_file(const stdfs::path& path) {
  std::error_code ec;
  return stdfs::is_regular_file(path, ec);
}

bool is_folder(const stdfs::path& path) {
  std::error_code ec;
  return stdfs::is_directory(path, ec);
}

void join_into(std::string& into, const stdfs::path& base, std::string_view tail) {
  into.assign(base.native());
  if (!into.empty() && into.back() != '/') into += '/';
  into += tail;
}

stdfs::path join(const stdfs::path& base, std::string_view tail) {
  std::string text;
  text.reserve(base.native().size() + 1 + tail.size());
  join_into(text, base, tail);
  return stdfs::path(std::move(text));
}

void flush_dir(const stdfs::path& dir) {
  (void)fsync_dir(dir);
}

ScopedFileHook::ScopedFileHook(FileHook hook)
    : hook_(std::move(hook)), previous_(active_hook.load()) {
  active_hook = &hook_;
}

ScopedFileHook::~ScopedFileHook() {
  active_hook = previous_;
}

}  // namespace orvik::fs
