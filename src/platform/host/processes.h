#pragma once

// The list of running programs, for telling whether Steam or the game runs and from which
// folder. On Linux the list comes from /proc: one line per process with the full path of its
// executable (argv[0] where the executable cannot be read, as for other users' processes).
// The readers of the text are pure functions, so they are tested on canned lists.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// host: the Linux layer of the launcher's macos module.
namespace orvik::platform::host {

// The executable name of the Steam client on this system.
inline constexpr std::string_view kSteamClient = "steam";

// The running programs, one per line; bytes that are not UTF-8 replaced.
std::expected<std::string, std::error_code> programs();
// The same, read from a /proc-like folder.
std::expected<std::string, std::error_code> programs_from(const std::filesystem::path& proc);

// The full command lines of the running programs, one per line: each process's arguments
// from /proc/PID/cmdline joined by spaces (as `ps -axo command=` shows them); bytes that are
// not UTF-8 replaced. Processes without arguments (kernel threads) have no line.
std::expected<std::string, std::error_code> command_lines();
std::expected<std::string, std::error_code> command_lines_from(const std::filesystem::path& proc);

// Some line ends, after its last "/", with exactly the Steam client's name (a line without
// "/" is compared whole; nothing is trimmed).
bool steam_running_in(std::string_view programs);
std::expected<bool, std::error_code> steam_running();

// The folders the game runs from: the text before the first "/" + kGameExecutable of each line, in
// order of first appearance, each folder once.
std::vector<std::filesystem::path> game_dirs_in(std::string_view programs);
std::expected<std::vector<std::filesystem::path>, std::error_code> game_dirs();

}  // namespace orvik::platform::host
