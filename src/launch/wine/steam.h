#pragma once

// Steam for Windows in the launcher's Wine prefix: every Wine command the launcher runs, the
// save link into the prefix, and the questions whether Steam is installed, running and
// signed in (which never fail: anything unreadable is "no").

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fs/files.h"
#include "launch/game_process.h"
#include "platform/host/processes.h"
#include "platform/process.h"

namespace orvik::launch::wine {

using IoError = orvik::fs::IoError;

inline constexpr std::string_view kSteamExe = "C:\\Program Files (x86)\\Steam\\steam.exe";
inline constexpr std::string_view kSteamFolder = "drive_c/Program Files (x86)/Steam";
inline constexpr std::string_view kSaveBeforeOrvik = "GeometryDash.before-orvik";

struct WineSteam {
  std::filesystem::path wine;
  std::filesystem::path prefix;

  // Wine in dir with WINEPREFIX and WINEDEBUG "-all"; no arguments yet.
  platform::Command wine_command(const std::filesystem::path& dir) const;
  std::filesystem::path steam_folder() const { return prefix / kSteamFolder; }

  // wineboot, then a wait for the prefix's Wine server to end.
  std::expected<void, IoError> create_prefix() const;
  // The installer the setup left in drive C, run silently.
  std::expected<void, IoError> run_steam_setup() const;
  // Puts the window fix in place and spawns Steam; a thread reaps it.
  std::expected<void, IoError> start_steam() const;
  // Asks the running Steam to start the game; a thread reaps the request.
  std::expected<void, IoError> ask_steam_to_play() const;
  // The game run directly under Wine from its folder; not spawned.
  platform::Command game_command(const std::filesystem::path& game_folder) const;
  // The fix files and every per-program override still missing from the registry.
  std::expected<void, IoError> install_window_fix() const;

  bool is_steam_installed() const;
  bool is_steam_signed_in() const;

  // Points the prefix user's game save folder at save_folder. A real save found there is
  // moved aside to GeometryDash.before-orvik, never deleted. user stands in for USER.
  std::expected<void, IoError> link_save(const std::filesystem::path& save_folder) const;
  std::expected<void, IoError> link_save(const std::filesystem::path& save_folder,
                                         std::optional<std::string_view> user) const;

  // Shuts Steam down, waits (up to 60 probes 1 s apart) for it to end, starts it again and
  // calls done, always, on a thread of its own. poll.found defaults to wine_steam_running.
  void restart_steam(std::function<void()> done, ProcessPoll poll = {}) const;
};

// Runs command to its end with null streams; a status other than 0 fails with
// "{step} stopped with {status}".
std::expected<void, IoError> run_to_end(platform::Command command, std::string_view step);

// Reads `reg query` output for a signed-in ActiveUser.
bool signed_in_in(std::string_view reg_query_output);
// An argument of the process names steam.exe (any case), after a slash or a backslash, or alone.
bool runs_steam_for_windows(const platform::host::ProcessInfo& process);
// Some process of the prefix runs Steam for Windows.
bool wine_steam_running_in(std::span<const platform::host::ProcessInfo> processes,
                           const std::filesystem::path& prefix);
// The same, in the process list of a /proc-like folder.
bool wine_steam_running(const std::filesystem::path& prefix,
                        const std::filesystem::path& proc = platform::host::kProcFolder);

}  // namespace orvik::launch::wine
