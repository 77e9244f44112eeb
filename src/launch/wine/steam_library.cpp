#include "launch/wine/steam_library.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <span>
#include <string>

#include "common/try.h"
#include "format/text.h"
#include "platform/fd.h"
#include "platform/host/processes.h"
#include "steam/key_values.h"

namespace orvik::launch::wine {

namespace fs = std::filesystem;
namespace files = orvik::fs;

namespace {

constexpr std::string_view kManifestText =
    "\"AppState\"\n"
    "{\n"
    "\t\"appid\"\t\t\"322170\"\n"
    "\t\"Universe\"\t\t\"1\"\n"
    "\t\"name\"\t\t\"Geometry Dash\"\n"
    "\t\"StateFlags\"\t\t\"1026\"\n"
    "\t\"installdir\"\t\t\"Geometry Dash\"\n"
    "\t\"AutoUpdateBehavior\"\t\t\"1\"\n"
    "}\n";

constexpr std::string_view kRunningGame = "steamapps\\common\\geometry dash\\geometrydash.exe";

// Echo's folder, which the launcher installs into the game folder: the copy started through
// Steam needs it as much as the game folder does.
constexpr std::string_view kEchoFolder = ".echo";

bool skipped(const fs::path& name) {
  std::string text = format::lossy_utf8(name.native());
  return (text.starts_with('.') && text != kEchoFolder) ||
         format::to_lower(text) == "steam_appid.txt";
}

IoError last_error() {
  return files::os_error(errno);
}

// One file's bytes: a clone where the file system can share blocks, else a copy.
std::expected<void, IoError> copy_bytes(int from, int to) {
  if (::ioctl(to, FICLONE, from) == 0) return {};
  TRY(files::copy_contents(from, to), [](std::error_code code) { return files::os_error(code); });
  return {};
}

std::expected<void, IoError> copy_one_file(const fs::path& from, const fs::path& to) {
  platform::FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return std::unexpected(last_error());
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return std::unexpected(last_error());
  platform::FileDescriptor out(
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777));
  if (!out) return std::unexpected(last_error());
  TRY(copy_bytes(in.get(), out.get()));
  // An existing file keeps its old mode through O_CREAT; the source's time marks the copy
  // as current for the next placement.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::fchmod(out.get(), st.st_mode & 07777) != 0 || ::futimens(out.get(), times) != 0) {
    return std::unexpected(last_error());
  }
  return {};
}

struct FileStamp {
  std::uintmax_t size;
  struct timespec modified;

  bool operator==(const FileStamp& o) const {
    return size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

using Stamps = std::map<fs::path, FileStamp>;

// The files copy_game copies from root, by relative path; false when anything can't be read.
bool collect_stamps(const fs::path& root, const fs::path& rel, Stamps& out) {
  std::error_code ec;
  fs::directory_iterator it(root / rel, ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    fs::path name = it->path().filename();
    if (skipped(name)) continue;
    fs::file_status link = it->symlink_status(ec);
    if (ec) return false;
    if (fs::is_directory(link)) {
      if (!collect_stamps(root, rel / name, out)) return false;
      continue;
    }
    struct stat st {};
    if (::stat(it->path().c_str(), &st) != 0) return false;
    out.emplace(rel / name, FileStamp{static_cast<std::uintmax_t>(st.st_size), st.st_mtim});
  }
  return !ec;
}

bool same_files(const fs::path& game_folder, const fs::path& place) {
  Stamps wanted;
  Stamps present;
  return collect_stamps(game_folder, {}, wanted) && collect_stamps(place, {}, present) &&
         wanted == present;
}

bool same_size(const fs::path& a, const fs::path& b) {
  std::error_code ec_a;
  std::error_code ec_b;
  std::uintmax_t size_a = fs::file_size(a, ec_a);
  std::uintmax_t size_b = fs::file_size(b, ec_b);
  return !ec_a && !ec_b && size_a == size_b;
}

// Whether anything (a link included) is at path.
bool examinable(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The copy reaches the disk before its marker says it is complete: every file and folder of
// it is flushed (only its own data, unlike a flush of the whole file system).
void flush_tree(const fs::path& root) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    platform::FileDescriptor fd(::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd) (void)::fsync(fd.get());
  }
  files::flush_dir(root);
}

}  // namespace

SteamLibrary SteamLibrary::in_prefix(const fs::path& prefix) {
  return {prefix / "drive_c/Program Files (x86)/Steam/steamapps"};
}

std::expected<void, IoError> SteamLibrary::put_instance(const fs::path& game_folder,
                                                        std::string_view name) const {
  fs::path place = steamapps / kGamePlace;
  auto marker = files::read_file(place / kInstanceMarker);
  bool marked = marker && format::is_utf8(*marker);
  if (marked && *marker == name &&
      same_size(game_folder / "GeometryDash.exe", place / "GeometryDash.exe") &&
      same_files(game_folder, place)) {
    return {};
  }

  if (examinable(place)) {
    if (!marked && !examinable(steamapps / kSteamsOwnCopy)) {
      // Steam's own install, or a copy that stopped half-way: kept once, never deleted.
      TRY(files::rename(place, steamapps / kSteamsOwnCopy));
    } else
      TRY(files::remove_all(place));
  }
  TRY(copy_game(game_folder, place));
  flush_tree(place);
  return files::write_atomic(place / kInstanceMarker, name, ".orvik-tmp");
}

std::expected<void, IoError> SteamLibrary::queue_gd_install() const {
  TRY(files::make_dirs(steamapps));
  return files::write_atomic(steamapps / kAppManifest, kManifestText, ".orvik-tmp");
}

bool SteamLibrary::has_gd() const {
  auto text = files::read_file(steamapps / kAppManifest);
  if (!text || !format::is_utf8(*text)) return false;
  std::optional<std::string> flags = steam::steam_value(*text, "StateFlags");
  if (!flags) return false;
  std::string_view digits = *flags;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::uint64_t value = 0;
  if (!format::parse_u64(digits, value) || value > UINT32_MAX || value != 4) return false;
  std::error_code ec;
  return fs::is_regular_file(steamapps / kGamePlace / "GeometryDash.exe", ec);
}

bool SteamLibrary::is_installing_gd() const {
  std::error_code ec;
  return fs::is_regular_file(steamapps / kAppManifest, ec) && !has_gd();
}

bool runs_steam_library_game(const platform::host::ProcessInfo& process) {
  // The arguments joined: a path with spaces may come split into several.
  std::string line;
  for (const std::string& arg : process.args) {
    if (!line.empty()) line += ' ';
    line += arg;
  }
  return format::to_lower(line).find(kRunningGame) != std::string::npos;
}

bool steam_gd_running_in(std::span<const platform::host::ProcessInfo> processes,
                         const fs::path& prefix) {
  // Steam for Linux runs its own copy under Proton from the same place: not ours.
  return std::ranges::any_of(processes, [&](const platform::host::ProcessInfo& process) {
    return runs_steam_library_game(process) && platform::host::in_wine_prefix(process, prefix);
  });
}

bool is_steam_gd_running(const fs::path& prefix, const fs::path& proc) {
  // Only the game's processes have their environments read.
  auto list = platform::host::processes_from(proc, runs_steam_library_game);
  return list && steam_gd_running_in(*list, prefix);
}

std::expected<void, IoError> copy_game(const fs::path& source, const fs::path& target) {
  TRY(files::make_dirs(target));
  std::error_code ec;
  fs::directory_iterator it(source, ec);
  if (ec) return std::unexpected(files::os_error(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    fs::path name = it->path().filename();
    if (skipped(name)) continue;
    fs::file_status status = it->symlink_status(ec);
    if (ec) return std::unexpected(files::os_error(ec));
    auto copied = fs::is_directory(status) ? copy_game(it->path(), target / name)
                                           : copy_one_file(it->path(), target / name);
    if (!copied) return copied;
  }
  if (ec) return std::unexpected(files::os_error(ec));
  return {};
}

}  // namespace orvik::launch::wine
