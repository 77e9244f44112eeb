#include "update/applications.h"

#include <unistd.h>

#include <cstdlib>
#include <iterator>

#include "common/try.h"
#include "fmt/format.h"
#include "format/format.h"

namespace orvik::update {

namespace stdfs = std::filesystem;

std::optional<std::string> home_folder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::nullopt;
  return std::string(home);
}

std::optional<stdfs::path> applications_folder(const std::optional<std::string>& home) {
  if (!home || home->empty()) return std::nullopt;
  return stdfs::path(*home) / ".local" / "bin";
}

std::optional<stdfs::path> outside_applications(const stdfs::path& executable,
                                                const std::optional<stdfs::path>& folder) {
  if (!folder) return std::nullopt;
  const stdfs::path exe = executable.lexically_normal();
  const stdfs::path inside = folder->lexically_normal();
  auto e = exe.begin();
  for (auto f = inside.begin(); f != inside.end(); ++f, ++e) {
    // A trailing separator reads as an empty last component.
    if (f->empty() && std::next(f) == inside.end()) break;
    if (e == exe.end() || *e != *f) return executable;
  }
  return std::nullopt;
}

stdfs::path downloads_folder(const std::string& home, std::string_view user_dirs) {
  std::optional<stdfs::path> found;
  // Lines of the form XDG_DOWNLOAD_DIR="$HOME/Downloads"; the last one counts.
  while (!user_dirs.empty()) {
    std::size_t end = user_dirs.find('\n');
    std::string_view line = user_dirs.substr(0, end);
    user_dirs.remove_prefix(end == std::string_view::npos ? user_dirs.size() : end + 1);
    constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=\"";
    if (!line.starts_with(kKey) || !line.ends_with('"') || line.size() < kKey.size() + 1) continue;
    std::string_view value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
    if (value.starts_with("$HOME")) {
      std::string_view rest = value.substr(5);
      if (!rest.empty() && !rest.starts_with('/')) continue;
      found = stdfs::path(home + std::string(rest));
    } else if (value.starts_with('/')) {
      found = stdfs::path(std::string(value));
    }
  }
  return found.value_or(stdfs::path(home) / "Downloads");
}

stdfs::path downloads_folder(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  stdfs::path dirs = config != nullptr && *config == '/'
                         ? stdfs::path(config) / "user-dirs.dirs"
                         : stdfs::path(home) / ".config/user-dirs.dirs";
  auto text = orvik::fs::read_file(dirs);
  return downloads_folder(home, text ? std::string_view(*text) : std::string_view());
}

bool move_helps(const stdfs::path& executable, const std::optional<stdfs::path>& folder,
                const stdfs::path& downloads, bool folder_writable) {
  if (!outside_applications(executable, folder)) return false;
  // Below the downloads folder is outside it only when it isn't.
  const bool downloaded = !outside_applications(executable, downloads);
  return downloaded || !folder_writable;
}

bool move_helps(const stdfs::path& executable, const std::optional<std::string>& home) {
  if (!home || home->empty()) return false;
  const bool writable = ::access(executable.parent_path().c_str(), W_OK) == 0;
  return move_helps(executable, applications_folder(home), downloads_folder(*home), writable);
}

std::string desktop_entry(const stdfs::path& program) {
  // Exec's argument quoting, then the key file's own escaping of backslashes; a "%" would
  // read as a field code.
  std::string quoted = "\"";
  for (char c : program.string()) {
    if (c == '\\') {
      quoted += "\\\\\\\\";
      continue;
    }
    if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Orvik\n"
      "Comment=Launcher and instance manager for Geometry Dash\n"
      "Exec={}\n"
      "Terminal=false\n"
      "Categories=Game;\n",
      quoted);
}

namespace {

// The program here is one file: a folder at its name is the user's, never ours to replace.
fs::IoError folder_in_the_way(const stdfs::path& target, const stdfs::path& home) {
  return fs::error_with_text(
      std::errc::is_a_directory,
      fmt::format("{} is a folder, move it away first", format::home_relative(target, home)));
}

bool applications_target_is_folder(const stdfs::path& path) {
  std::error_code ec;
  return stdfs::is_directory(stdfs::symlink_status(path, ec));
}

}  // namespace

std::expected<Moved, fs::IoError> move_to_applications(const stdfs::path& executable,
                                                       const stdfs::path& folder,
                                                       const stdfs::path& home) {
  TRY(fs::make_dirs(folder));
  const stdfs::path target = folder / "orvik";
  if (applications_target_is_folder(target))
    return std::unexpected(folder_in_the_way(target, home));
  const stdfs::path moving = folder / ".orvik.moving";
  (void)fs::remove_all(moving);
  if (auto copied = fs::copy_durable(executable, moving); !copied) {
    (void)fs::remove(moving);
    return std::unexpected(copied.error());
  }
  // One rename replaces a file or a link whole: there is no moment without a program there.
  // A folder made there meanwhile is refused by the rename itself.
  if (auto renamed = fs::rename(moving, target); !renamed) {
    (void)fs::remove(moving);
    if (renamed.error().code == std::errc::is_a_directory) {
      return std::unexpected(folder_in_the_way(target, home));
    }
    return std::unexpected(renamed.error());
  }
  Moved moved{target, std::nullopt};
  const stdfs::path entries = home / ".local" / "share" / "applications";
  auto entry = fs::make_dirs(entries);
  if (entry) entry = fs::write_atomic(entries / "orvik.desktop", desktop_entry(target));
  if (!entry) moved.entry_failure = entry.error();
  // Only the file the program ran from goes; its folder may hold anything.
  (void)fs::remove(executable);
  return moved;
}

}  // namespace orvik::update
