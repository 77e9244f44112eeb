/*
 * Picks the Wine executable to run and downloads a Wine archive, accepting it only when its
 * SHA-256 digest matches. orvik_wine looks in the tools folder when it is given an archive and on
 * PATH when it isn't, without falling back from one to the other. In a download, fetch_checked
 * hashes, counts, reports and writes each piece as it arrives, and compares the digest after the
 * last one. download_checked wraps it so that the cleanup after an error sits in one place.
 */
#include "launch/wine/distribution.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/try.h"
#include "mods/geode_install.h"
#include "net/request.h"
#include "net/sha256.h"
#include "platform/fd.h"
#include "platform/os_error.h"

#ifndef ORVIK_WINE_ARCHIVE_URL
#define ORVIK_WINE_ARCHIVE_URL ""
#endif
#ifndef ORVIK_WINE_ARCHIVE_SHA256
#define ORVIK_WINE_ARCHIVE_SHA256 ""
#endif

namespace orvik::launch::wine {

namespace fs = std::filesystem;

std::optional<WineArchive> configured_archive() {
  std::string_view address = ORVIK_WINE_ARCHIVE_URL;
  std::string_view digest = ORVIK_WINE_ARCHIVE_SHA256;
  // Without a digest the archive can't be trusted, so an address alone changes nothing.
  if (address.empty() || digest.empty()) return std::nullopt;
  return WineArchive{.address = std::string(address), .sha256 = std::string(digest)};
}

std::optional<fs::path> orvik_wine(const fs::path& tools,
                                   const std::optional<WineArchive>& archive) {
  // With an archive configured, a missing build gives nothing even if PATH has a wine; setup_wine
  // takes that as the signal to download.
  if (!archive) return find_on_path("wine");
  fs::path wine = tools / kWineFolder / kWineExecutable;
  std::error_code ec;
  if (fs::is_regular_file(wine, ec)) return wine;
  return std::nullopt;
}

// For "/a::/b" this tries /a, skips the empty entry and tries /b. POSIX shells read an empty entry
// as the current folder; here it is passed over.
std::optional<fs::path> find_on_path(std::string_view name, std::string_view path_list) {
  while (true) {
    std::size_t colon = path_list.find(':');
    std::string_view dir = path_list.substr(0, colon);
    if (!dir.empty()) {
      fs::path candidate = fs::path(dir) / name;
      std::error_code ec;
      if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    // This test has to come before remove_prefix: npos + 1 wraps to 0, which would search the last
    // folder forever.
    if (colon == std::string_view::npos) return std::nullopt;
    path_list.remove_prefix(colon + 1);
  }
}

std::optional<fs::path> find_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  // getenv gives null when PATH is unset, and a string_view can't be built from null.
  return find_on_path(name, path ? path : "");
}

namespace {

// Writes through a small buffer, as the archive streams in.
class BufferedFile {
 public:
  explicit BufferedFile(int fd) : fd_(fd) {}

  std::expected<void, std::string> write(std::string_view bytes) {
    // With 8000 bytes held, a piece of 300 would need 8300 of the 8192, so the held bytes are
    // written first and the piece then starts an empty buffer.
    if (used_ + bytes.size() > sizeof buffer_) {
      TRY(flush());
    }
    // A piece this large skips the buffer. Order is kept, because anything held before it was
    // flushed just above.
    if (bytes.size() >= sizeof buffer_) return write_all(bytes);
    std::copy(bytes.begin(), bytes.end(), buffer_ + used_);
    used_ += bytes.size();
    return {};
  }

  // Must be called after the last write, since destruction doesn't write out what is still held.
  // The buffer counts as empty even when writing fails, so an error here is final and can't be
  // retried.
  std::expected<void, std::string> flush() {
    auto written = write_all({buffer_, used_});
    used_ = 0;
    return written;
  }

 private:
  std::expected<void, std::string> write_all(std::string_view bytes) {
    // write may take only part of the bytes, so the loop goes on with the rest; a call interrupted
    // by a signal is repeated.
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(platform::os_error_text(platform::last_os_error()));
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }

  platform::FileDescriptor fd_;
  char buffer_[8192];
  std::size_t used_ = 0;
};

std::expected<void, std::string> fetch_checked(const WineArchive& archive,
                                               const fs::path& archive_path,
                                               const BytesCallback& on_bytes) {
  net::Request request = net::download_request(archive.address, archive.cap);
  request.timeout = archive.timeout;
  // Opened at the first piece, so a request that fails before any body arrives neither creates nor
  // truncates the file here.
  std::optional<BufferedFile> file;
  net::Sha256 hasher;
  std::uint64_t received = 0;
  auto answer = net::read_pieces(
      request,
      [&](std::string_view piece,
          std::optional<std::uint64_t> total) -> std::expected<void, net::NetError> {
        if (!file) {
          int fd = ::open(archive_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
          if (fd < 0) {
            return std::unexpected(
                net::NetError{platform::os_error_text(platform::last_os_error())});
          }
          file.emplace(fd);
        }
        hasher.update(piece);
        received += piece.size();
        if (on_bytes) on_bytes(received, total);
        TRY(file->write(piece), [](std::string error) { return net::NetError{std::move(error)}; });
        return {};
      });
  if (!answer) return std::unexpected(answer.error().message());
  if (!file) {
    // An empty body still leaves an (empty) archive to check.
    int fd = ::open(archive_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(platform::os_error_text(platform::last_os_error()));
    file.emplace(fd);
  }
  // The hash covers the pieces as received, not the file as stored, so a matching digest says
  // nothing about bytes still in the buffer. They have to be written, and any error returned,
  // before success is reported.
  TRY(file->flush());
  std::string digest = net::hex(hasher.finish());
  if (digest != archive.sha256) return std::unexpected("checksum mismatch (" + digest + ")");
  return {};
}

}  // namespace

std::expected<void, std::string> download_checked(const WineArchive& archive,
                                                  const fs::path& archive_path,
                                                  const BytesCallback& on_bytes) {
  // fetch_checked may leave a partial or mismatched file behind. An error from removing it is
  // dropped, so that the caller sees why the download failed.
  auto fetched = fetch_checked(archive, archive_path, on_bytes);
  if (!fetched) {
    std::error_code ec;
    fs::remove(archive_path, ec);
  }
  return fetched;
}

}  // namespace orvik::launch::wine
