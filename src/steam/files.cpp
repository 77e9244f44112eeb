#include "steam/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "format/text.h"
#include "platform/fd.h"

namespace orvik::steam {

std::optional<std::string> read_file(const std::filesystem::path& path) {
  // Non-blocking open so a FIFO in place of a Steam file cannot stall the caller; only
  // regular files are read.
  platform::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string out;
  if (!platform::read_all(fd.get(), out, static_cast<std::size_t>(st.st_size))) return std::nullopt;
  return out;
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
  auto bytes = read_file(path);
  if (!bytes || !format::is_utf8(*bytes)) return std::nullopt;
  return bytes;
}

std::filesystem::path canonical_or_given(const std::filesystem::path& path) {
  std::error_code ec;
  auto canonical = std::filesystem::canonical(path, ec);
  return ec ? path : canonical;
}

}  // namespace orvik::steam
