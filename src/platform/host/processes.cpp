#include "platform/host/processes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "format/text.h"
#include "platform/components.h"
#include "platform/fd.h"
#include "platform/host/launch.h"

namespace orvik::platform::host {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDeleted = " (deleted)";

template <class F>
void for_each_line(std::string_view text, F&& f) {
  format::Lines lines(text);
  for (std::string_view line; lines.next(line);) f(line);
}

std::string first_argument(const fs::path& cmdline) {
  FileDescriptor fd(::open(cmdline.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return {};
  char buffer[4096];
  auto n = read_some(fd.get(), buffer);
  if (!n) return {};
  std::string_view text(buffer, *n);
  return std::string(text.substr(0, text.find('\0')));
}

std::string executable_of(const fs::path& process_dir) {
  std::error_code ec;
  fs::path exe = fs::read_symlink(process_dir / "exe", ec);
  if (!ec && !exe.empty()) {
    std::string path = exe.native();
    // A program replaced on disk while it runs (an update) still names its old path.
    if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
    return path;
  }
  return first_argument(process_dir / "cmdline");
}

// All of a process's arguments, joined by spaces.
std::string command_line(const fs::path& cmdline) {
  FileDescriptor fd(::open(cmdline.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return {};
  std::string text;
  char buffer[4096];
  while (true) {
    auto n = read_some(fd.get(), buffer);
    if (!n || *n == 0) break;
    text.append(buffer, *n);
  }
  while (text.ends_with('\0')) text.pop_back();
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

bool is_process_id(const std::string& name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One line per process of a /proc-like folder, as line_of reads it from the process's folder.
// Processes that end while we look, and kernel threads, give an empty line and are left out.
template <class LineOf>
std::expected<std::string, std::error_code> process_lines(const fs::path& proc, LineOf line_of) {
  std::error_code ec;
  fs::directory_iterator it(proc, ec);
  if (ec) return std::unexpected(ec);
  std::string list;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (!is_process_id(it->path().filename().native())) continue;
    std::string line = line_of(it->path());
    if (line.empty()) continue;
    list += line;
    list += '\n';
  }
  if (ec) return std::unexpected(ec);
  return format::lossy_utf8(list);
}

}  // namespace

std::expected<std::string, std::error_code> command_lines_from(const fs::path& proc) {
  return process_lines(proc, [](const fs::path& dir) {
    std::string line = command_line(dir / "cmdline");
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
  });
}

std::expected<std::string, std::error_code> command_lines() {
  return command_lines_from("/proc");
}

std::expected<std::string, std::error_code> programs_from(const fs::path& proc) {
  return process_lines(proc, [](const fs::path& dir) { return executable_of(dir); });
}

std::expected<std::string, std::error_code> programs() {
  return programs_from("/proc");
}

bool steam_running_in(std::string_view programs) {
  bool found = false;
  for_each_line(programs, [&](std::string_view line) {
    std::size_t slash = line.rfind('/');
    std::string_view name = slash == std::string_view::npos ? line : line.substr(slash + 1);
    found = found || name == kSteamClient;
  });
  return found;
}

std::expected<bool, std::error_code> steam_running() {
  auto list = programs();
  if (!list) return std::unexpected(list.error());
  return steam_running_in(*list);
}

std::vector<fs::path> game_dirs_in(std::string_view programs) {
  std::vector<fs::path> dirs;
  for_each_line(programs, [&](std::string_view line) {
    // The first copy of the executable's path that starts a path component.
    std::size_t at = line.find(kGameExecutable);
    while (at != std::string_view::npos && (at == 0 || line[at - 1] != '/')) {
      at = line.find(kGameExecutable, at + 1);
    }
    if (at == std::string_view::npos) return;
    fs::path dir(std::string(line.substr(0, at - 1)));
    bool seen = std::any_of(dirs.begin(), dirs.end(),
                            [&](const fs::path& d) { return same_components(d, dir); });
    if (!seen) dirs.push_back(std::move(dir));
  });
  return dirs;
}

std::expected<std::vector<fs::path>, std::error_code> game_dirs() {
  auto list = programs();
  if (!list) return std::unexpected(list.error());
  return game_dirs_in(*list);
}

}  // namespace orvik::platform::host
