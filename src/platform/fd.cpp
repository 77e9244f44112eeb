/*
 * Turns raw descriptor calls into returned error codes, repeating reads and writes that a signal
 * interrupts. read_all is built on read_some and stops at its 0.
 */
#include "platform/fd.h"

#include <unistd.h>

#include <cerrno>

#include "common/try.h"

namespace orvik::platform {

// `fd` must not be the number already held, since that one is closed first.
void FileDescriptor::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

std::error_code FileDescriptor::close() {
  // Ownership is given up first, so a failed close is not tried again by the destructor.
  int fd = release();
  if (fd >= 0 && ::close(fd) != 0) return last_os_error();
  return {};
}

std::error_code last_os_error() {
  return {errno, std::system_category()};
}

std::expected<std::size_t, std::error_code> read_some(int fd, std::span<char> buffer) {
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(last_os_error());
  }
}

std::expected<void, std::error_code> read_all(int fd, std::string& out, std::size_t size_hint) {
  // The hinted bytes are read straight into the string, not copied through a buffer; what
  // the hint did not cover (a file that grew) comes through the buffer below.
  if (size_hint > 0) {
    const std::size_t at = out.size();
    std::error_code failed;
    bool ended = false;
    // The returned count becomes the string's length: with 10 bytes present and a hint of 100,
    // reading starts at p + 10, and 30 bytes read leave a length of 40.
    out.resize_and_overwrite(at + size_hint, [&](char* p, std::size_t n) {
      std::size_t got = at;
      while (got < n) {
        const std::expected<std::size_t, std::error_code> read = read_some(fd, {p + got, n - got});
        if (!read) {
          failed = read.error();
          break;
        }
        if (*read == 0) {
          ended = true;
          break;
        }
        got += *read;
      }
      return got;
    });
    // Bytes read before the failure stay in `out`.
    if (failed) return std::unexpected(failed);
    // A filled hint has not seen the end yet, so the loop below reads on until 0.
    if (ended) return {};
  }
  char buffer[1 << 16];
  for (;;) {
    const std::size_t n = TRY(read_some(fd, buffer));
    if (n == 0) return {};
    out.append(buffer, n);
  }
}

std::expected<void, std::error_code> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error());
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace orvik::platform
