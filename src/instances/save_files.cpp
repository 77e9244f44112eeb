/*
 * Changes and reads files on Linux, turning a failed system call into an IoError value for the
 * caller. An operation that changes the disk hands its work as a lambda to run, which asks the
 * installed hook first and tells it after a success; reads and plain folder flushes bypass the
 * hook. The sole shared state is the pointer to the current hook, which is unsynchronised and set
 * and restored by ScopedFileHook. Descriptors are owned by Fd, so early returns close them.
 */
#include "instances/save_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "format/atomic_file.h"
#include "format/text.h"
#include "platform/os_error.h"

namespace orvik::instances::save_files {
namespace {

FileHook* active_hook = nullptr;

// Call this straight after the failing call, since a later one may overwrite errno. In a return
// statement it runs before the Fd destructors close anything.
IoError last_error() {
  return os_error(errno);
}

// Runs one disk change between the hook's two calls.
template <class Fn>
std::expected<void, IoError> run(FileOp op, const fs::path& path, Fn&& fn) {
  // Either callback may be empty. An error from the first one returns before fn runs, so the disk
  // is unchanged and the second one is not called.
  if (active_hook != nullptr && active_hook->before) {
    if (std::error_code ec = active_hook->before(op, path)) return std::unexpected(os_error(ec));
  }
  std::expected<void, IoError> result = fn();
  if (result && active_hook != nullptr && active_hook->after) active_hook->after(op, path);
  return result;
}

// Sole owner of a descriptor; copying is deleted because two owners would close the same number
// twice. A negative value from a failed open is accepted and never closed by the destructor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closing can report a write the kernel could not finish.
  bool close() {
    int fd = fd_;
    // Cleared before closing, so the destructor can't close the number again after it may have
    // been reused, even when this close fails.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the
    // remaining 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Copies with copy_file_range where the kernel offers it, else through a buffer.
bool copy_bytes(int in, int out) {
  bool fast = true;
  char buffer[1 << 16];
  for (;;) {
    if (fast) {
      // The null offsets make the kernel advance both descriptors' own positions. Each call moves
      // at most 1 GiB, so a 2.5 GiB file needs at least three calls before the 0 that marks its
      // end.
      ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
      if (n == 0) return true;
      if (n > 0) continue;
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
          errno != EPERM) {
        return false;
      }
      fast = false;  // nothing was copied by the failed call; go on from the same offsets
    }
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!write_all(out, std::string_view(buffer, static_cast<std::size_t>(n)))) return false;
  }
}

}  // namespace

std::string IoError::message() const {
  return detail.empty() ? platform::os_error_text(code) : detail;
}

IoError os_error(std::error_code code) {
  return IoError{code, {}};
}

IoError os_error(int errno_value) {
  // errno numbers belong to the system category, whereas error_with_text builds its code from a
  // portable std::errc.
  return IoError{std::error_code(errno_value, std::system_category()), {}};
}

IoError error_with_text(std::errc kind, std::string text) {
  return IoError{std::make_error_code(kind), std::move(text)};
}

std::string display(const fs::path& path) {
  return format::lossy_utf8(path.native());
}

// Judges the name alone, with case mattering: "CC.dat" passes, "CC1.dat.bak" doesn't. The kind of
// entry is for the caller to check.
bool is_save_file_name(std::string_view name) {
  return name.starts_with("CC") && name.ends_with(".dat");
}

std::expected<void, IoError> make_dirs(const fs::path& dir) {
  return run(FileOp::MakeDirs, dir, [&]() -> std::expected<void, IoError> {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return std::unexpected(os_error(ec));
    // create_directories is content with a link to a folder but not with a file.
    if (!fs::is_directory(dir, ec)) return std::unexpected(os_error(ENOTDIR));
    flush_dir(dir.parent_path());
    return {};
  });
}

std::expected<void, IoError> make_dir(const fs::path& dir) {
  return run(FileOp::MakeDir, dir, [&]() -> std::expected<void, IoError> {
    if (::mkdir(dir.c_str(), 0777) != 0) return std::unexpected(last_error());
    flush_dir(dir.parent_path());
    return {};
  });
}

std::expected<void, IoError> rename(const fs::path& from, const fs::path& to) {
  return run(FileOp::Rename, from, [&]() -> std::expected<void, IoError> {
    if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(last_error());
    // The move has happened: a failed flush must not be reported as a failed move, or the
    // caller would undo a move that is done.
    flush_dir(to.parent_path());
    // A move from a/x to b/x changes two folders, so b and then a are flushed; within one folder
    // the first flush covers both names.
    if (from.parent_path() != to.parent_path()) flush_dir(from.parent_path());
    return {};
  });
}

std::expected<void, IoError> remove(const fs::path& path) {
  return run(FileOp::Remove, path, [&]() -> std::expected<void, IoError> {
    if (::remove(path.c_str()) != 0) return std::unexpected(last_error());
    flush_dir(path.parent_path());
    return {};
  });
}

// Unlike remove, this succeeds when nothing is at the path. A failure part way can leave some of
// the contents already deleted.
std::expected<void, IoError> remove_all(const fs::path& path) {
  return run(FileOp::RemoveAll, path, [&]() -> std::expected<void, IoError> {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) return std::unexpected(os_error(ec));
    flush_dir(path.parent_path());
    return {};
  });
}

std::expected<void, IoError> write_atomic(const fs::path& path, std::string_view bytes,
                                          std::string_view temp_suffix) {
  return run(FileOp::WriteAtomic, path, [&]() -> std::expected<void, IoError> {
    auto written = format::write_file_atomic(path, bytes, temp_suffix);
    if (!written) return std::unexpected(os_error(written.error()));
    return {};
  });
}

std::expected<void, IoError> write_durable(const fs::path& path, std::string_view bytes) {
  return run(FileOp::WriteDurable, path, [&]() -> std::expected<void, IoError> {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) return std::unexpected(last_error());
    // The order matters: bytes first, then the flush, then a checked close. The first step to fail
    // stops the chain with its errno still in place.
    if (!write_all(fd.get(), bytes) || ::fsync(fd.get()) != 0 || !fd.close()) {
      return std::unexpected(last_error());
    }
    return {};
  });
}

std::expected<void, IoError> copy_durable(const fs::path& from, const fs::path& to) {
  return run(FileOp::CopyDurable, from, [&]() -> std::expected<void, IoError> {
    Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return std::unexpected(last_error());
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return std::unexpected(last_error());
    // Keeps the permission, set-id and sticky bits and drops the file type: 0100644 becomes 0644.
    mode_t mode = st.st_mode & 07777;
    // A newly created copy stays private to its owner until the bytes are in, and only then gets
    // the source's mode. A read-only source works too, as the open descriptor stays writable after
    // fchmod.
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (out.get() < 0) return std::unexpected(last_error());
    if (!copy_bytes(in.get(), out.get()) || ::fchmod(out.get(), mode) != 0 ||
        ::fsync(out.get()) != 0 || !out.close()) {
      return std::unexpected(last_error());
    }
    return {};
  });
}

std::expected<std::string, IoError> read_file(const fs::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(last_error());
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(last_error());
  std::string bytes;
  // The size is only a hint to save reallocations; the loop reads until end of file, so a file
  // that grows or shrinks meanwhile is still handled.
  if (S_ISREG(st.st_mode)) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) return bytes;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

// Any failure of stat counts as absence, including a folder on the way that may not be searched.
bool exists(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

void flush_dir(const fs::path& dir) {
  (void)format::fsync_dir(dir);
}

// The previous hook is saved before the pointer moves to this object's own copy, so hooks can
// nest. They must be destroyed in reverse order of creation, or the pointer would lead to a dead
// object.
ScopedFileHook::ScopedFileHook(FileHook hook) : hook_(std::move(hook)), previous_(active_hook) {
  active_hook = &hook_;
}

ScopedFileHook::~ScopedFileHook() {
  active_hook = previous_;
}

}  // namespace orvik::instances::save_files
