/*
 * Replaces a file by filling a sibling, flushing it and renaming it into place. One error code
 * runs through the steps: the first error is the one reported, and the steps after it are skipped,
 * except for closing and cleaning up.
 */
#include "format/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace orvik::format {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

std::error_code write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take only part of the bytes: if 4 of 10 go out, the next turn sends the other 6.
    // An interrupted call is simply repeated.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

std::error_code fsync_dir(const std::filesystem::path& dir) {
  // The parent of a bare file name is an empty path, which here means the current folder.
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_error();
  std::error_code ec;
  if (::fsync(fd) != 0) ec = last_error();
  ::close(fd);
  return ec;
}

std::expected<void, std::error_code> write_file_atomic(const std::filesystem::path& path,
                                                       std::string_view bytes,
                                                       std::string_view temp_suffix,
                                                       std::filesystem::perms mode) {
  std::filesystem::path temp = path;
  // Appended to the name, not added as a component, so the temporary shares the target's folder
  // and the rename stays within it.
  temp += std::string(temp_suffix);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                  static_cast<mode_t>(mode));
  if (fd < 0) return std::unexpected(last_error());
  std::error_code ec = write_all(fd, bytes);
  // The contents must reach the disk before the rename, or a crash could leave the new name on
  // incomplete data.
  if (!ec && ::fsync(fd) != 0) ec = last_error();
  if (::close(fd) != 0 && !ec) ec = last_error();
  if (!ec && ::rename(temp.c_str(), path.c_str()) != 0) ec = last_error();
  if (ec) {
    ::unlink(temp.c_str());
    return std::unexpected(ec);
  }
  // The new name is in place; a failed folder flush only weakens durability, and reporting
  // it as a failed write would make callers retry a write that already happened.
  (void)fsync_dir(path.parent_path());
  return {};
}

}  // namespace orvik::format
