/*
 * Opens a file and tries to take its lock without waiting, returning the outcome in a FileLock
 * that keeps the descriptor only when the lock is held.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace orvik::platform {

FileLock try_lock_file(const std::filesystem::path& path, FlockFunction flock) {
  if (flock == nullptr) flock = ::flock;
  FileLock lock;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    lock.error = last_os_error();
    return lock;
  }
  lock.fd = FileDescriptor(fd);
  int result;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    lock.state = FileLock::State::Held;
    return lock;
  }
  lock.state = errno == EWOULDBLOCK ? FileLock::State::HeldElsewhere : FileLock::State::Failed;
  lock.error = last_os_error();
  // Closing comes last because it may overwrite errno, which both lines above read.
  lock.fd.reset();
  return lock;
}

}  // namespace orvik::platform
