#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string_view>
#include <system_error>

namespace orvik::platform {

// Owns one file descriptor and closes it when dropped.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);
  // Closes now and says how it went: closing can report a write the kernel could not finish.
  std::error_code close();

 private:
  int fd_ = -1;
};

// One read of at most buffer.size() bytes; 0 means the end. Interrupted reads are retried.
std::expected<std::size_t, std::error_code> read_some(int fd, std::span<char> buffer);

// Everything left to read, appended to `out`; `size_hint` bytes of room are made first.
std::expected<void, std::error_code> read_all(int fd, std::string& out, std::size_t size_hint = 0);

// Writes all of bytes, continuing after short writes and interruptions.
std::expected<void, std::error_code> write_all(int fd, std::string_view bytes);

// The calling thread's errno as an error code.
std::error_code last_os_error();

}  // namespace orvik::platform
