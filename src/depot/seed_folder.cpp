#include "depot/seed_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "common/try.h"
#include "fs/files.h"
#include "platform/components.h"
#include "platform/fd.h"
#include "platform/os_error.h"

namespace orvik::depot {

namespace fs = std::filesystem;
using platform::FileDescriptor;
using platform::last_os_error;

std::string SeedError::message() const {
  if (into_itself) return "can't copy a folder into itself";
  return platform::os_error_text(os);
}

namespace {

enum class Step { Copied, Skipped, Cancelled };

bool is_real_dir(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() == fs::file_type::directory;
}

// Every folder on the way from root to the entry is a real folder, not a link.
bool folders_are_real(const fs::path& root, const fs::path& relative) {
  fs::path at = root;
  fs::path parent = relative.parent_path();
  for (const fs::path& part : parent) {
    at /= part;
    if (!is_real_dir(at)) return false;
  }
  return true;
}

// Creates the missing folders of the entry's parent one level at a time (mode 777 before the
// user's mask). A level that exists as anything but a real folder skips the entry.
std::expected<bool, std::error_code> make_parents(const fs::path& root, const fs::path& relative) {
  // The target folder itself is the caller's; only the levels below it are checked.
  if (auto made = orvik::fs::make_dirs(root); !made) return std::unexpected(made.error().code);
  std::error_code ec;
  fs::path at = root;
  for (const fs::path& part : relative.parent_path()) {
    at /= part;
    fs::file_status st = fs::symlink_status(at, ec);
    if (st.type() == fs::file_type::directory) continue;
    if (st.type() != fs::file_type::not_found) return false;
    if (auto made = orvik::fs::make_dir(at); !made && made.error().code != std::errc::file_exists) {
      return std::unexpected(made.error().code);
    }
    if (!is_real_dir(at)) return false;
  }
  return true;
}

// Copies from one open file to another, checking the cancel flag between chunks.
std::expected<Step, std::error_code> copy_bytes(int from, int to, std::uint64_t& copied,
                                                const std::atomic<bool>& cancel) {
  if (cancel.load(std::memory_order_relaxed)) return Step::Cancelled;
  const bool whole = TRY(orvik::fs::copy_contents(from, to, [&](std::size_t chunk) {
    copied += chunk;
    return !cancel.load(std::memory_order_relaxed);
  }));
  return whole ? Step::Copied : Step::Cancelled;
}

std::expected<Step, std::error_code> copy_entry(const fs::path& source, const fs::path& target,
                                                const fs::path& relative, std::uint64_t& copied,
                                                const std::atomic<bool>& cancel) {
  const fs::path from_path = source / relative;
  const fs::path to_path = target / relative;
  std::error_code ec;
  if (!folders_are_real(source, relative)) return Step::Skipped;
  if (fs::symlink_status(from_path, ec).type() != fs::file_type::regular) return Step::Skipped;
  if (fs::symlink_status(to_path, ec).type() != fs::file_type::not_found) return Step::Skipped;

  if (!TRY(make_parents(target, relative))) return Step::Skipped;

  // No link is followed at the last step either, and the target is created, never reused.
  FileDescriptor from(::open(from_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!from) {
    if (errno == ELOOP) return Step::Skipped;
    return std::unexpected(last_os_error());
  }
  struct stat st {};
  if (::fstat(from.get(), &st) != 0) return std::unexpected(last_os_error());
  if (!S_ISREG(st.st_mode)) return Step::Skipped;
  mode_t mode = st.st_mode & 0777;
  auto created = orvik::fs::create_new(to_path, static_cast<fs::perms>(mode));
  if (!created) {
    if (created.error().code == std::errc::file_exists) return Step::Skipped;
    return std::unexpected(created.error().code);
  }
  FileDescriptor to = std::move(*created);

  std::uint64_t bytes = 0;
  auto step = copy_bytes(from.get(), to.get(), bytes, cancel);
  if (step && *step == Step::Copied && ::fchmod(to.get(), mode) != 0) {
    step = std::unexpected(last_os_error());
  }
  if (!step || *step != Step::Copied) {
    // A half-copied file would count as present and never be replaced.
    to.reset();
    (void)orvik::fs::remove(to_path);
    return step;
  }
  copied += bytes;
  return Step::Copied;
}

}  // namespace

std::expected<std::uint64_t, SeedError> seed_folder(
    const ManifestListing& listing, const fs::path& source, const fs::path& target,
    const std::atomic<bool>& cancel, const std::function<void(std::uint64_t)>& progress) {
  if (platform::same_components(source, target)) {
    return std::unexpected(SeedError{true, {}});
  }
  std::uint64_t total = 0;
  for (const ListedEntry& entry : listing.entries) {
    if (cancel.load(std::memory_order_relaxed)) break;
    if (entry.is_dir) continue;
    auto step = copy_entry(source, target, entry.path, total, cancel);
    if (!step) return std::unexpected(SeedError{false, step.error()});
    if (*step == Step::Cancelled) break;
    if (*step == Step::Copied && progress) progress(total);
  }
  return total;
}

}  // namespace orvik::depot
