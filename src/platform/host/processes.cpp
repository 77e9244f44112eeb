#include "platform/host/processes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "common/try.h"
#include "format/text.h"
#include "platform/components.h"
#include "platform/fd.h"
#include "platform/host/launch.h"

namespace orvik::platform::host {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDeleted = " (deleted)";
constexpr std::string_view kWinePrefixVariable = "WINEPREFIX=";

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

// The NUL-terminated strings of cmdline or environ.
std::vector<std::string> nul_separated(std::string_view text) {
  std::vector<std::string> items;
  while (!text.empty()) {
    std::size_t end = text.find('\0');
    items.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return items;
}

// A command line longer than this is read only this far. What the checks look for (the game's
// path of at most PATH_MAX bytes, after a loader or Proton's script and entry point) lies well
// within it, and a process with a huge command line can't hold the window up.
constexpr std::size_t kCommandLineBytes = 16 * 1024;
// The kernel lets a program's arguments and environment take 6 MiB at most together: a read of
// an environment stops here, past anything a real process has.
constexpr std::size_t kEnvironmentBytes = 8 * 1024 * 1024;

// A command line's NUL-terminated strings, from at most its first kCommandLineBytes; none when
// it can't be opened. A string that limit cuts is dropped whole.
std::optional<std::string> read_command_line_text(const fs::path& file) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return std::nullopt;
  // One byte more than the limit tells whether the limit cut it.
  std::string text(kCommandLineBytes + 1, '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    auto n = read_some(fd.get(), std::span(text.data() + size, text.size() - size));
    if (!n || *n == 0) break;
    size += *n;
  }
  const bool cut = size > kCommandLineBytes;
  text.resize(std::min(size, kCommandLineBytes));
  if (cut && !text.ends_with('\0')) {
    const std::size_t last_end = text.rfind('\0');
    text.resize(last_end == std::string::npos ? 0 : last_end + 1);
  }
  return text;
}

std::optional<std::vector<std::string>> read_command_line(const fs::path& file) {
  std::optional<std::string> text = read_command_line_text(file);
  if (!text) return std::nullopt;
  return nul_separated(*text);
}

// The executable's path; empty when it can't be read.
std::string read_executable(const fs::path& dir) {
  std::error_code ec;
  fs::path exe = fs::read_symlink(dir / "exe", ec);
  if (ec) return {};
  std::string path = exe.native();
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return path;
}

// Looks for WINEPREFIX in an environment handed over piece by piece, in one pass: a variable is
// compared with the name only as far as it matches, and only the value looked for is kept.
class WinePrefixScan {
 public:
  // Takes the next bytes; false once the variable was found whole.
  bool feed(std::string_view bytes) {
    while (!bytes.empty() && !found_) {
      if (state_ == State::Skipping || state_ == State::Value) {
        const std::size_t stop = bytes.find('\0');
        if (state_ == State::Value) value_.append(bytes.substr(0, stop));
        if (stop == std::string_view::npos) return true;
        bytes.remove_prefix(stop + 1);
        if (state_ == State::Value) {
          found_ = true;
        } else {
          state_ = State::Name;
          matched_ = 0;
        }
        continue;
      }
      const char c = bytes.front();
      bytes.remove_prefix(1);
      if (c == kWinePrefixVariable[matched_]) {
        if (++matched_ == kWinePrefixVariable.size()) state_ = State::Value;
      } else if (c == '\0') {
        matched_ = 0;
      } else {
        state_ = State::Skipping;
      }
    }
    return !found_;
  }

  // The value, once found; a last variable without its NUL counts only when the file ended
  // there, not where a limit cut it.
  std::optional<std::string> result(bool ended) {
    if (found_ || (ended && state_ == State::Value)) return std::move(value_);
    return std::nullopt;
  }

 private:
  enum class State { Name, Skipping, Value };
  State state_ = State::Name;
  std::size_t matched_ = 0;  // bytes of the current variable that match the name so far
  bool found_ = false;
  std::string value_;
};

// The WINEPREFIX of an environ file, read only as far as that variable: an inner none when the
// file doesn't set it; none when the file can't be opened or a read of it fails.
std::optional<std::optional<std::string>> read_wine_prefix(const fs::path& file) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return std::nullopt;
  WinePrefixScan scan;
  char buffer[16 * 1024];
  std::size_t total = 0;
  bool ended = false;  // the whole file is read
  while (total < kEnvironmentBytes) {
    const std::size_t room = std::min(sizeof buffer, kEnvironmentBytes - total);
    auto n = read_some(fd.get(), std::span(buffer, room));
    // A failed read is no end of the file: the prefix stays unknown and is read again at the
    // next look. Kept as "none", it would hide a game in the launcher's prefix while it runs.
    if (!n) return std::nullopt;
    if (*n == 0) {
      ended = true;
      break;
    }
    total += *n;
    if (!scan.feed(std::string_view(buffer, *n))) break;
  }
  return std::optional(scan.result(ended));
}

void read_environment(const fs::path& dir, ProcessInfo& info) {
  // Other users' environments can't be read, and a read may fail part way: they then stay
  // unknown.
  if (auto prefix = read_wine_prefix(dir / "environ")) {
    info.environment_read = true;
    info.wine_prefix = std::move(*prefix);
  }
}

// The process of a /proc-like process folder, its environment read when `wanted` asks for it:
// none when it is left out.
template <class Kept, class Wanted>
std::optional<ProcessInfo> process_info(const fs::path& dir, Kept kept, Wanted wanted) {
  ProcessInfo info;
  std::error_code ec;
  info.executable = read_executable(dir);
  info.args = read_command_line(dir / "cmdline").value_or(std::vector<std::string>{});
  // Ended while we looked, or a kernel thread.
  if (info.executable.empty() && info.args.empty()) return std::nullopt;
  fs::path cwd = fs::read_symlink(dir / "cwd", ec);
  if (!ec) info.cwd = std::move(cwd);
  if (!kept(info)) return std::nullopt;
  // Environments can be large: only the processes that need one are read.
  if (wanted(info)) read_environment(dir, info);
  return info;
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

// The Windows executable's path as an argument names it: the argument up to the name, which
// ends it or is followed by a space or a quote (Wine may show the whole Windows command line as
// one argument). Empty when the argument doesn't name it.
std::string_view windows_game_path(std::string_view arg) {
  const std::size_t n = kWindowsGameExecutable.size();
  for (std::size_t at = 0; at + n <= arg.size(); ++at) {
    if (!ascii_equal_ignoring_case(arg.substr(at, n), kWindowsGameExecutable)) continue;
    bool starts = at == 0 || arg[at - 1] == '\\' || arg[at - 1] == '/' || arg[at - 1] == '"';
    bool ends = at + n == arg.size() || arg[at + n] == ' ' || arg[at + n] == '"';
    if (!starts || !ends) continue;
    std::string_view path = arg.substr(0, at + n);
    if (path.starts_with('"')) path.remove_prefix(1);
    return path;
  }
  return {};
}

// The Linux folder of the path: Wine's Z: drive is the root folder, a Linux path is itself, a
// relative path lies below the working folder. Other drives are the prefix's own.
std::optional<fs::path> windows_game_dir(std::string_view path, const fs::path& cwd) {
  std::string unix_path;
  bool drive = path.size() >= 2 && path[1] == ':';
  if (drive && (path[0] == 'Z' || path[0] == 'z')) {
    std::string_view rest = path.substr(2);
    if (!rest.starts_with('\\') && !rest.starts_with('/')) unix_path = "/";
    unix_path += rest;
  } else if (path.starts_with('/')) {
    // Wine shows the path it was given: a Linux path when started with one.
    unix_path = path;
  } else if (drive || path.starts_with('\\') || cwd.empty()) {
    return std::nullopt;
  } else {
    unix_path = cwd.native();
    unix_path += '/';
    unix_path += path;
  }
  std::replace(unix_path.begin(), unix_path.end(), '\\', '/');
  return fs::path(unix_path).lexically_normal().parent_path();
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

// What read_process makes of each process folder of a /proc-like folder, in the folder's order.
template <class Read>
std::expected<std::vector<ProcessInfo>, std::error_code> read_processes(const fs::path& proc,
                                                                        Read read_process) {
  std::error_code ec;
  fs::directory_iterator it(proc, ec);
  if (ec) return std::unexpected(ec);
  std::vector<ProcessInfo> list;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (!is_process_id(it->path().filename().native())) continue;
    if (auto info = read_process(it->path())) list.push_back(std::move(*info));
  }
  if (ec) return std::unexpected(ec);
  return list;
}

template <class Kept, class Wanted>
std::expected<std::vector<ProcessInfo>, std::error_code> process_list(const fs::path& proc,
                                                                      Kept kept, Wanted wanted) {
  return read_processes(proc, [&](const fs::path& dir) { return process_info(dir, kept, wanted); });
}

// The fields of /proc/PID/stat that key a process's environment.
constexpr int kStartTimeField = 22;
constexpr int kEnvironmentStartField = 50;
constexpr int kEnvironmentEndField = 51;

// The process's id, start time and environment's place from its stat file; none when they
// can't be read. A kernel that lists no place for the environment (older ones, some sandboxes)
// leaves it 0.
std::optional<WinePrefixCache::Key> process_key(const fs::path& dir) {
  FileDescriptor fd(::open((dir / "stat").c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return std::nullopt;
  // The name in parentheses takes at most 64 bytes, and 52 fields of at most 20 digits follow.
  char buffer[2048];
  auto n = read_some(fd.get(), buffer);
  if (!n) return std::nullopt;
  std::string_view text(buffer, *n);
  if (text.ends_with('\n')) text.remove_suffix(1);
  // The name may hold spaces and parentheses: the fields after it follow its last ')'.
  const std::size_t name_end = text.rfind(')');
  if (name_end == std::string_view::npos) return std::nullopt;
  WinePrefixCache::Key key;
  const std::string_view pid = text.substr(0, text.find(' '));
  if (std::from_chars(pid.data(), pid.data() + pid.size(), key.pid).ec != std::errc{}) {
    return std::nullopt;
  }
  auto number = [](std::string_view value, std::uint64_t& to) {
    const auto parsed = std::from_chars(value.data(), value.data() + value.size(), to);
    return parsed.ec == std::errc{} && parsed.ptr == value.data() + value.size();
  };
  std::string_view rest = text.substr(name_end + 1);
  for (int field = 3; field <= kEnvironmentEndField; ++field) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
      if (field <= kStartTimeField) return std::nullopt;
      return key;
    }
    rest.remove_prefix(start);
    const std::string_view value = rest.substr(0, rest.find(' '));
    rest.remove_prefix(value.size());
    std::uint64_t* to = field == kStartTimeField          ? &key.start
                        : field == kEnvironmentStartField ? &key.environment_start
                        : field == kEnvironmentEndField   ? &key.environment_end
                                                          : nullptr;
    if (to && !number(value, *to)) return std::nullopt;
  }
  return key;
}

// Where a listing keeps what it read of environments.
struct KnownPrefixes {
  WinePrefixCache& cache;
  std::uint64_t listing;
};

// The process's WINEPREFIX: from `known` when it holds the process, else read (and kept). The
// executable and command line were read before, as the key's other parts are read here before
// the environment: an exec after they were read shows in the next listing's key.
void environment_of(const fs::path& dir, ProcessInfo& info, std::string command_line,
                    const KnownPrefixes* known) {
  std::optional<WinePrefixCache::Key> key;
  if (known) key = process_key(dir);
  if (key) {
    key->executable = info.executable;
    key->command_line = std::move(command_line);
    if (auto prefix = known->cache.find(*key, known->listing)) {
      info.environment_read = true;
      info.wine_prefix = std::move(*prefix);
      return;
    }
  }
  read_environment(dir, info);
  // An environment that couldn't be read is tried again next time.
  if (key && info.environment_read) known->cache.keep(*key, info.wine_prefix, known->listing);
}

// A process that runs the game, with of its command line only the argument naming the Windows
// game: the strings of a long command line are looked at in place, never copied one by one.
std::optional<ProcessInfo> game_process(const fs::path& dir, const KnownPrefixes* known) {
  ProcessInfo info;
  info.executable = read_executable(dir);
  // The macOS build is known by its executable alone.
  if (!game_dirs_in(std::span(&info, 1)).empty()) return info;
  std::optional<std::string> text = read_command_line_text(dir / "cmdline");
  if (!text) return std::nullopt;
  bool cwd_read = false;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    const std::string_view arg = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const std::string_view path = windows_game_path(arg);
    if (path.empty()) continue;
    if (!cwd_read) {
      std::error_code ec;
      fs::path cwd = fs::read_symlink(dir / "cwd", ec);
      if (!ec) info.cwd = std::move(cwd);
      cwd_read = true;
    }
    if (!windows_game_dir(path, info.cwd)) continue;
    info.args = {std::string(arg)};
    environment_of(dir, info, std::move(*text), known);
    return info;
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::string, std::error_code> programs_from(const fs::path& proc) {
  return process_lines(proc, [](const fs::path& dir) { return executable_of(dir); });
}

std::expected<std::string, std::error_code> programs() {
  return programs_from(kProcFolder);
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
  return steam_running_in(TRY(programs()));
}

std::expected<std::vector<ProcessInfo>, std::error_code> processes_from(const fs::path& proc,
                                                                        ProcessPick pick) {
  return process_list(proc, pick, pick);
}

std::expected<std::vector<ProcessInfo>, std::error_code> processes_from(
    const fs::path& proc, WinePrefixOf wine_prefix_of) {
  auto all = [](const ProcessInfo&) { return true; };
  switch (wine_prefix_of) {
    case WinePrefixOf::None:
      return process_list(proc, all, [](const ProcessInfo&) { return false; });
    case WinePrefixOf::Every:
      return process_list(proc, all, all);
    case WinePrefixOf::WindowsGame:
      return process_list(proc, all,
                          [](const ProcessInfo& p) { return windows_game_dir(p).has_value(); });
  }
  return std::unexpected(std::make_error_code(std::errc::invalid_argument));
}

std::expected<std::vector<ProcessInfo>, std::error_code> game_processes_from(const fs::path& proc) {
  return read_processes(proc, [](const fs::path& dir) { return game_process(dir, nullptr); });
}

std::expected<std::vector<ProcessInfo>, std::error_code> game_processes_from(
    const fs::path& proc, WinePrefixCache& known) {
  const KnownPrefixes listing{known, known.begin_listing()};
  auto list =
      read_processes(proc, [&](const fs::path& dir) { return game_process(dir, &listing); });
  // Only a whole listing tells which processes are gone.
  if (list) known.forget_unseen(listing.listing);
  return list;
}

std::uint64_t WinePrefixCache::begin_listing() {
  std::lock_guard lock(mutex_);
  return ++listings_;
}

std::optional<std::optional<std::string>> WinePrefixCache::find(const Key& key,
                                                                std::uint64_t listing) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  it->second.seen = std::max(it->second.seen, listing);
  return it->second.prefix;
}

void WinePrefixCache::keep(const Key& key, std::optional<std::string> prefix,
                           std::uint64_t listing) {
  std::lock_guard lock(mutex_);
  Entry& entry = entries_[key];
  entry.prefix = std::move(prefix);
  entry.seen = std::max(entry.seen, listing);
}

void WinePrefixCache::forget_unseen(std::uint64_t listing) {
  std::lock_guard lock(mutex_);
  // A listing that began later, still running or not, may have seen a process this one missed.
  std::erase_if(entries_, [&](const auto& entry) { return entry.second.seen < listing; });
}

std::size_t WinePrefixCache::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::expected<std::vector<ProcessInfo>, std::error_code> processes(WinePrefixOf wine_prefix_of) {
  return processes_from(kProcFolder, wine_prefix_of);
}

std::optional<fs::path> windows_game_dir(const ProcessInfo& process) {
  for (const std::string& arg : process.args) {
    std::string_view path = windows_game_path(arg);
    if (path.empty()) continue;
    if (auto dir = windows_game_dir(path, process.cwd)) return dir;
  }
  return std::nullopt;
}

bool in_wine_prefix(const ProcessInfo& process, const fs::path& prefix) {
  if (process.wine_prefix) return same_components(*process.wine_prefix, prefix);
  // No prefix named: a Wine of the prefix's own folders is the only other sign.
  fs::path exe = fs::path(process.executable).lexically_normal();
  fs::path base = prefix.lexically_normal();
  auto e = exe.begin();
  for (auto b = base.begin(); b != base.end(); ++b, ++e) {
    if (b->empty() && std::next(b) == base.end()) break;  // a trailing separator
    if (e == exe.end() || *e != *b) return false;
  }
  return e != exe.end();
}

std::vector<fs::path> game_dirs_in(std::span<const ProcessInfo> processes) {
  std::vector<fs::path> dirs;
  auto add = [&](fs::path dir) {
    bool seen = std::any_of(dirs.begin(), dirs.end(),
                            [&](const fs::path& d) { return same_components(d, dir); });
    if (!seen) dirs.push_back(std::move(dir));
  };
  for (const ProcessInfo& process : processes) {
    std::string_view exe = process.executable;
    // The macOS build: the first copy of the executable's path that starts a path component.
    std::size_t at = exe.find(kGameExecutable);
    while (at != std::string_view::npos && (at == 0 || exe[at - 1] != '/')) {
      at = exe.find(kGameExecutable, at + 1);
    }
    if (at != std::string_view::npos) {
      add(fs::path(std::string(exe.substr(0, at - 1))));
    } else if (auto dir = windows_game_dir(process)) {
      add(std::move(*dir));
    }
  }
  return dirs;
}

std::expected<std::vector<fs::path>, std::error_code> game_dirs() {
  return game_dirs_in(TRY(processes(WinePrefixOf::None)));
}

}  // namespace orvik::platform::host
