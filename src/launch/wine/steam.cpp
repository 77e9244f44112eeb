/*
 * Runs Steam for Windows and prepares the game's command inside one Wine prefix, and reports on or
 * changes what that prefix holds. Commands run through Wine start from wine_command, which ties
 * them to the prefix. Those whose outcome matters go through run_to_end, which waits for the exit
 * status, while Steam goes through spawn_reaped and is left running. start_steam puts the window
 * fix in place before launching, and restart_steam ends in start_steam on a detached thread once
 * Steam has gone or the wait has run out.
 */
#include "launch/wine/steam.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "common/try.h"
#include "fmt/format.h"
#include "format/text.h"
#include "fs/files.h"
#include "launch/dll_overrides.h"
#include "launch/wine/compatibility.h"
#include "launch/wine/steam_library.h"
#include "platform/host/processes.h"
#include "platform/thread.h"

namespace orvik::launch::wine {

namespace fs = std::filesystem;
namespace files = orvik::fs;

namespace {

// Together these limit restart_steam's wait to 60 checks with a second after each, about a minute.
constexpr int kShutdownChecks = 60;
constexpr std::chrono::milliseconds kShutdownInterval(1000);

// Calls f with each line, without its newline, until f returns true. "a\nb\n" gives "a" and "b": a
// final newline adds no empty line.
template <class F>
void for_each_line(std::string_view text, F&& f) {
  while (!text.empty()) {
    std::size_t lf = text.find('\n');
    if (f(text.substr(0, lf))) return;
    if (lf == std::string_view::npos) return;
    text.remove_prefix(lf + 1);
  }
}

// "0x" and at least one hex digit (one "+" may follow the "0x"), fitting in 32 bits.
std::optional<std::uint32_t> hex_u32(std::string_view text) {
  if (!text.starts_with("0x")) return std::nullopt;
  text.remove_prefix(2);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(digit);
    // Testing after every digit keeps value below 2^32 before the next multiplication, so input of
    // any length can't overflow the 64 bits. "0x1F" gives 1 * 16 + 15 = 31, and "0x100000000" is
    // refused at its ninth digit.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

constexpr auto as_io_error = [](std::error_code code) { return files::os_error(code); };

// Returns as soon as the process has started, so success says nothing about how it ends. Reaping
// in the background keeps the finished child from staying a zombie.
std::expected<void, IoError> spawn_reaped(platform::Command command) {
  command.in = command.out = command.err = platform::Stdio::Null;
  platform::reap_in_background(TRY(platform::spawn(command), as_io_error));
  return {};
}

// The Windows user whose save folder is linked: USER's folder when it has one, else the first
// other user's by byte order, else USER's name all the same.
std::string windows_user(const fs::path& users, std::optional<std::string_view> user) {
  if (user && !user->empty() && orvik::fs::is_folder(users / *user)) return std::string(*user);
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(users, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_directory(type_ec) || type_ec) continue;
    std::string name = it->path().filename().native();
    // "Public" is the folder Windows shares between users, so it is no candidate for a save
    // folder.
    if (format::is_utf8(name) && name != "Public") names.push_back(std::move(name));
  }
  // If listing the folder failed partway, the names gathered so far are ignored, since the
  // smallest of an incomplete list could differ from one run to the next.
  if (!ec && !names.empty()) return *std::min_element(names.begin(), names.end());
  return user ? std::string(*user) : std::string();
}

}  // namespace

// The common base of the Wine commands: WINEPREFIX selects the prefix and WINEDEBUG=-all silences
// Wine's debug output. Callers add the arguments and any further variables.
platform::Command WineSteam::wine_command(const fs::path& dir) const {
  platform::Command c;
  c.program = wine;
  c.dir = dir;
  c.env = {{"WINEPREFIX", prefix.native()}, {"WINEDEBUG", "-all"}};
  return c;
}

std::expected<void, IoError> run_to_end(platform::Command command, std::string_view step) {
  command.in = command.out = command.err = platform::Stdio::Null;
  platform::Child child = TRY(platform::spawn(command), as_io_error);
  const platform::ExitStatus status = TRY(child.wait(), as_io_error);
  if (status.raw() == 0) return {};
  return std::unexpected(files::error_with_text(
      std::errc::io_error, fmt::format("{} stopped with {}", step, status.to_string())));
}

std::expected<void, IoError> WineSteam::create_prefix() const {
  // wineboot runs in the parent folder because the prefix itself may not exist yet.
  fs::path parent = prefix.has_parent_path() ? prefix.parent_path() : prefix;
  TRY(files::make_dirs(parent));
  platform::Command boot = wine_command(parent);
  boot.args = {"wineboot", "-u"};
  // Wine's .NET and browser engines would ask to be installed: not needed here.
  boot.env.emplace_back("WINEDLLOVERRIDES", "mscoree,mshtml=");
  TRY(run_to_end(std::move(boot), "wineboot"));
  // wineboot can return while the prefix's wineserver is still running, and the server writes the
  // registry files out. "-w" waits for it to end, so that user.reg is on disk when
  // ProgramOverride::is_in reads it. The server is taken from beside the wine executable so that
  // the two belong together.
  platform::Command server;
  server.program = wine.parent_path() / "wineserver";
  server.args = {"-w"};
  server.env = {{"WINEPREFIX", prefix.native()}};
  return run_to_end(std::move(server), "wineserver");
}

std::expected<void, IoError> WineSteam::run_steam_setup() const {
  platform::Command setup = wine_command(prefix / "drive_c");
  setup.args = {fmt::format("C:\\{}", "SteamSetup.exe"), "/S"};
  return run_to_end(std::move(setup), "Steam's installer");
}

std::expected<void, IoError> WineSteam::start_steam() const {
  // This has to come before the launch, because Wine settles which DLL a program gets when it
  // loads it; a web helper already running would keep the old one.
  TRY(install_window_fix());
  platform::Command steam = wine_command(steam_folder());
  steam.args = {std::string(kSteamExe), "-cef-disable-gpu", "-cef-disable-gpu-compositing"};
  return spawn_reaped(std::move(steam));
}

// Starts steam.exe with the launch arguments and returns once that process exists, so success
// doesn't mean that the game is running. Unlike start_steam, it doesn't check the window fix.
std::expected<void, IoError> WineSteam::ask_steam_to_play() const {
  platform::Command play = wine_command(steam_folder());
  play.args = {std::string(kSteamExe)};
  for (std::string_view arg : SteamLibrary::applaunch_args()) play.args.emplace_back(arg);
  return spawn_reaped(std::move(play));
}

// Only builds the command; starting it is up to the caller. The two Steam variables tell the Steam
// API which app this is, as the game isn't started by the Steam client here.
platform::Command WineSteam::game_command(const fs::path& game_folder) const {
  platform::Command game = wine_command(game_folder);
  game.args = {(fs::path(".") / "GeometryDash.exe").native()};
  game.env.emplace_back("SteamAppId", std::string(kGameAppId));
  game.env.emplace_back("SteamGameId", std::string(kGameAppId));
  std::string overrides = dll_overrides(game_folder);
  if (!overrides.empty()) game.env.emplace_back("WINEDLLOVERRIDES", std::move(overrides));
  return game;
}

std::expected<void, IoError> WineSteam::install_window_fix() const {
  TRY(place_fix_files(wine, prefix));
  for (const ProgramOverride& row : kProgramOverrides) {
    // An override already in user.reg is skipped, which saves starting Wine just to write the same
    // value again.
    if (row.is_in(prefix)) continue;
    platform::Command add = wine_command(prefix);
    add.args = row.reg_add_args();
    TRY(run_to_end(std::move(add), "wine reg"));
  }
  return {};
}

bool WineSteam::is_steam_installed() const {
  std::error_code ec;
  return fs::is_regular_file(steam_folder() / "steam.exe", ec);
}

// The first ActiveUser line with a readable number decides. "ActiveUser REG_DWORD 0x1f" gives 31,
// so someone is signed in, while 0x0 means nobody is. Other lines are passed over, and output
// without such a line counts as not signed in.
bool signed_in_in(std::string_view output) {
  std::optional<bool> answer;
  for_each_line(output, [&](std::string_view line) {
    std::vector<std::string_view> pieces = format::split_white_space(line);
    if (pieces.size() < 3 || pieces[0] != "ActiveUser") return false;
    std::optional<std::uint32_t> value = hex_u32(pieces[2]);
    if (!value) return false;
    answer = *value != 0;
    return true;
  });
  return answer.value_or(false);
}

bool WineSteam::is_steam_signed_in() const {
  platform::Command query = wine_command(prefix);
  query.args = {"reg", "query", "HKCU\\Software\\Valve\\Steam\\ActiveProcess", "/v", "ActiveUser"};
  query.in = platform::Stdio::Null;
  auto out = platform::run_output(std::move(query));
  // A query that couldn't be run also counts as not signed in. The exit status needs no test,
  // since output lacking the value already gives false.
  return out && signed_in_in(format::lossy_utf8(out->out));
}

std::expected<void, IoError> WineSteam::link_save(const fs::path& save_folder) const {
  const char* user = std::getenv("USER");
  std::optional<std::string_view> name;
  // A USER that is unset or not UTF-8 is passed on as no name, which leaves windows_user to choose
  // among the folders that exist.
  if (user && format::is_utf8(user)) name = user;
  return link_save(save_folder, name);
}

std::expected<void, IoError> WineSteam::link_save(const fs::path& save_folder,
                                                  std::optional<std::string_view> user) const {
  TRY(files::make_dirs(save_folder));
  fs::path users = prefix / "drive_c/users";
  fs::path target = users / windows_user(users, user) / "AppData/Local/GeometryDash";
  // A symlink can't be created in a folder that doesn't exist, and a fresh prefix may not have
  // this one.
  TRY(files::make_dirs(target.parent_path()));
  struct stat st {};
  // lstat looks at the link itself, so an earlier link is recognized even when the folder it
  // points to is gone. Only ENOENT means that the place is free; any other error stops before
  // something is changed there.
  if (::lstat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return std::unexpected(files::os_error(errno));
  } else if (S_ISLNK(st.st_mode)) {
    // An earlier link is removed and made again, so that it points to the save_folder given now.
    // Only the link goes; the saves behind it stay.
    TRY(files::remove(target));
  } else if (auto moved = files::rename(target, target.parent_path() / kSaveBeforeOrvik); !moved) {
    // The real save stays where it is; nothing is linked over it.
    return moved;
  }
  std::error_code ec;
  fs::create_directory_symlink(save_folder, target, ec);
  if (ec) return std::unexpected(files::os_error(ec));
  return {};
}

bool runs_steam_for_windows(const platform::host::ProcessInfo& process) {
  // Every argument is checked, since steam.exe may follow the Wine loader in the list. Both
  // separators count: "C:\Steam\Steam.exe" is cut to "Steam.exe" and matches in lower case.
  for (std::string_view arg : process.args) {
    std::size_t cut = arg.find_last_of("/\\");
    std::string_view name = cut == std::string_view::npos ? arg : arg.substr(cut + 1);
    if (format::to_lower(name) == "steam.exe") return true;
  }
  return false;
}

bool wine_steam_running_in(std::span<const platform::host::ProcessInfo> processes,
                           const fs::path& prefix) {
  // Proton's own steam.exe runs in another prefix: only ours counts.
  return std::ranges::any_of(processes, [&](const platform::host::ProcessInfo& process) {
    return runs_steam_for_windows(process) && platform::host::in_wine_prefix(process, prefix);
  });
}

bool wine_steam_running(const fs::path& prefix, const fs::path& proc) {
  // Only Steam's processes have their environments read.
  auto list = platform::host::processes_from(proc, runs_steam_for_windows);
  // A process list that can't be read counts as Steam not running.
  return list && wine_steam_running_in(*list, prefix);
}

void WineSteam::restart_steam(std::function<void()> done, ProcessPoll poll) const {
  // The default check holds its own copy of prefix, and the thread below a copy of the whole
  // object, because both can outlive the WineSteam this was called on.
  if (!poll.found) poll.found = [prefix = prefix] { return wine_steam_running(prefix); };
  platform::spawn_detached([steam = *this, done = std::move(done), poll = std::move(poll)] {
    platform::Command shutdown = steam.wine_command(steam.steam_folder());
    shutdown.args = {std::string(kSteamExe), "-shutdown"};
    (void)run_to_end(std::move(shutdown), "Steam for Windows");
    // Steam is looked for before each sleep, so one that has already gone costs no wait. After the
    // last check the start is attempted anyway.
    for (int check = 0; check < kShutdownChecks && poll.found(); ++check) {
      poll.sleep(kShutdownInterval);
    }
    (void)steam.start_steam();
    // Runs on the detached thread, and also when shutting down or starting failed, so it means
    // that the attempt is over and not that Steam is up.
    if (done) done();
  });
}

}  // namespace orvik::launch::wine
