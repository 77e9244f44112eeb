#pragma once

// The list of running programs, for telling whether Steam or the game runs and from which
// folder. On Linux the list comes from /proc: the full path of each process's executable
// (argv[0] where it cannot be read, as for other users' processes), and for the Windows game
// under Wine or Proton, whose executable is Wine's loader, its command line, working folder and
// Wine prefix. The readers are pure functions, so they are tested on canned lists.

#include <compare>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// host: the Linux layer of the launcher's macos module.
namespace orvik::platform::host {

// Where the running processes are listed.
inline constexpr std::string_view kProcFolder = "/proc";

// The executable name of the Steam client on this system.
inline constexpr std::string_view kSteamClient = "steam";

// The running programs, one per line; bytes that are not UTF-8 replaced.
std::expected<std::string, std::error_code> programs();
// The same, read from a /proc-like folder.
std::expected<std::string, std::error_code> programs_from(const std::filesystem::path& proc);

// The Windows build's executable, as a Wine or Proton command line names it.
inline constexpr std::string_view kWindowsGameExecutable = "GeometryDash.exe";

// One running process as /proc shows it.
struct ProcessInfo {
  std::string executable;                  // /proc/PID/exe; empty when it can't be read
  std::vector<std::string> args;           // /proc/PID/cmdline, byte for byte
  std::filesystem::path cwd;               // /proc/PID/cwd; empty when it can't be read
  bool environment_read = false;           // /proc/PID/environ could be read (and was asked for)
  std::optional<std::string> wine_prefix;  // its WINEPREFIX, when read and set
};

// Whose WINEPREFIX is read from their environment: nobody's, every process's, or only that of
// the processes whose command line names the Windows game (windows_game_dir). Environments can
// take megabytes each, and a read stops at that variable.
enum class WinePrefixOf { None, Every, WindowsGame };

// The running processes of a /proc-like folder, each read once: its command line only as far as
// its first 16 KiB, its environment (when asked for) in one pass, up to WINEPREFIX.
std::expected<std::vector<ProcessInfo>, std::error_code> processes_from(
    const std::filesystem::path& proc, WinePrefixOf wine_prefix_of);
// Picks a process by its executable, command line and working folder.
using ProcessPick = bool (*)(const ProcessInfo&);
// Only the processes `pick` picks, each with its WINEPREFIX read: the others take no memory.
std::expected<std::vector<ProcessInfo>, std::error_code> processes_from(
    const std::filesystem::path& proc, ProcessPick pick);
std::expected<std::vector<ProcessInfo>, std::error_code> processes(WinePrefixOf wine_prefix_of);
// Only the processes that run the game: the macOS build by its executable, the Windows build by
// an argument naming it with its folder (windows_game_dir), each with its WINEPREFIX and, of its
// command line, only the first such argument.
std::expected<std::vector<ProcessInfo>, std::error_code> game_processes_from(
    const std::filesystem::path& proc);

// The WINEPREFIX read from each game process's environment, kept while the process runs the
// same program (its environment changes only with an exec), so that the environment is read
// once, not at every listing. A process is known by its id and start time, so that an id taken
// again by a new process is read afresh, and by what an exec replaces, which keeps both: a
// wrapper that execs the game under Wine with a prefix of its own is read again. Listings on
// several threads may share it; none waits for another's reads.
class WinePrefixCache {
 public:
  struct Key {
    std::int64_t pid = 0;
    std::uint64_t start = 0;  // clock ticks after boot, /proc/PID/stat's 22nd field
    // Where the environment lies in the process's memory (/proc/PID/stat's 50th and 51st
    // fields): a new one at each exec, even of the same program with the same arguments. 0
    // where the kernel shows none.
    std::uint64_t environment_start = 0;
    std::uint64_t environment_end = 0;
    std::string executable;    // /proc/PID/exe
    std::string command_line;  // /proc/PID/cmdline, as far as it is read
    auto operator<=>(const Key&) const = default;
  };

  // A listing begins: the processes it finds are marked with the number returned.
  std::uint64_t begin_listing();
  // The prefix kept for the process (inner none: its environment sets none), marked as seen.
  std::optional<std::optional<std::string>> find(const Key& key, std::uint64_t listing);
  void keep(const Key& key, std::optional<std::string> prefix, std::uint64_t listing);
  // A whole listing ended: processes no listing since its start has seen are gone.
  void forget_unseen(std::uint64_t listing);
  std::size_t size() const;

 private:
  struct Entry {
    std::optional<std::string> prefix;
    std::uint64_t seen = 0;
  };
  mutable std::mutex mutex_;
  std::uint64_t listings_ = 0;
  std::map<Key, Entry> entries_;
};

// The same, each game process's WINEPREFIX taken from `known` where it is there, and read and
// kept there where not.
std::expected<std::vector<ProcessInfo>, std::error_code> game_processes_from(
    const std::filesystem::path& proc, WinePrefixCache& known);

// The folder of the Windows game a process runs: its command line names GeometryDash.exe
// (any case) as a Z: path, a Linux path (Wine shows the path it was started with), or a
// relative one below its working folder.
std::optional<std::filesystem::path> windows_game_dir(const ProcessInfo& process);

// The process belongs to a Wine prefix: its WINEPREFIX is that folder, or, when it names none
// (or can't be read), its executable lies below it. Another prefix's processes (Proton's among
// them) never count.
bool in_wine_prefix(const ProcessInfo& process, const std::filesystem::path& prefix);

// Some line ends, after its last "/", with exactly the Steam client's name (a line without
// "/" is compared whole; nothing is trimmed).
bool steam_running_in(std::string_view programs);
std::expected<bool, std::error_code> steam_running();

// The folders the game runs from, in order of first appearance, each once: the text before
// the first "/" + kGameExecutable of a process's executable (the macOS build), else the
// windows_game_dir of the process.
std::vector<std::filesystem::path> game_dirs_in(std::span<const ProcessInfo> processes);
std::expected<std::vector<std::filesystem::path>, std::error_code> game_dirs();

}  // namespace orvik::platform::host
