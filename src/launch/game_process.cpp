/*
 * Starts the game in the ways the launcher knows and hands back a flag that tells when it has
 * ended. Direct starts spawn a child process and a detached thread waits for it. Through Steam
 * there is no child to wait for, so the thread polls the process list instead. In both cases the
 * handle and the thread share the flag, and the thread sets it before it notifies.
 */
#include "launch/game_process.h"

#include <thread>

#include "common/try.h"
#include "launch/wine/steam.h"
#include "launch/wine/steam_library.h"
#include "platform/host/launch.h"
#include "platform/thread.h"

namespace orvik::launch {

namespace fs = std::filesystem;
namespace files = orvik::fs;

namespace {

// 120 probes with 500 ms after each give the game about 60 seconds to show up.
constexpr int kStartChecks = 120;
constexpr std::chrono::milliseconds kCheckInterval(500);

}  // namespace

std::expected<GameProcess, IoError> GameProcess::watch(platform::Command command, Notify notify) {
  // The game's output is never read.
  command.in = command.out = command.err = platform::Stdio::Null;
  // Spawned on the calling thread, so a failure goes straight back to the caller before the flag
  // or the thread exists.
  platform::Child child =
      TRY(platform::spawn(command), [](std::error_code e) { return files::os_error(e); });
  // Shared ownership, because the detached thread may outlive the handle and the handle may
  // outlive the thread.
  auto exited = std::make_shared<std::atomic<bool>>(false);
  platform::spawn_detached(
      [child = std::move(child), exited, notify = std::move(notify)]() mutable {
        (void)child.wait();  // how it ended is the crash-log search's business
        // Pairs with the acquire load in has_exited(). Stored before notify, so that whoever
        // reacts to the call already finds the flag true.
        exited->store(true, std::memory_order_release);
        if (notify) notify();
      });
  return GameProcess(std::move(exited));
}

std::expected<GameProcess, IoError> GameProcess::start_mac(const fs::path& game_folder,
                                                           Notify notify) {
  TRY(platform::host::prepare(game_folder), [](std::error_code e) { return files::os_error(e); });
  return watch(platform::host::command(game_folder), std::move(notify));
}

void follow_steam_game(const ProcessPoll& poll) {
  bool seen = false;
  for (int check = 0; check < kStartChecks; ++check) {
    if (poll.found()) {
      seen = true;
      break;
    }
    poll.sleep(kCheckInterval);
  }
  // Giving up looks the same to the caller as a game that ended: the flag is set and notify is
  // called.
  if (!seen) return;
  while (poll.found()) poll.sleep(kCheckInterval);
}

std::expected<GameProcess, IoError> GameProcess::start_through_steam(
    const wine::WineSteam& steam, const fs::path& game_folder, std::string_view instance_name,
    const fs::path& save_folder, Notify notify, ProcessPoll poll) {
  // Each step can fail and return early, so Steam is asked to play only once the window fix, the
  // save link and the library entry are in place.
  TRY(steam.install_window_fix());
  TRY(steam.link_save(save_folder));
  wine::SteamLibrary library = wine::SteamLibrary::in_prefix(steam.prefix);
  TRY(library.put_instance(game_folder, instance_name));
  TRY(steam.ask_steam_to_play());
  if (!poll.found) {
    // The prefix is captured by value because the probe runs on the detached thread, where the
    // steam reference may no longer be valid.
    poll.found = [prefix = steam.prefix] { return wine::is_steam_gd_running(prefix); };
  }
  auto exited = std::make_shared<std::atomic<bool>>(false);
  platform::spawn_detached([poll = std::move(poll), exited, notify = std::move(notify)] {
    follow_steam_game(poll);
    exited->store(true, std::memory_order_release);
    if (notify) notify();
  });
  return GameProcess(std::move(exited));
}

std::expected<GameProcess, IoError> GameProcess::start(const LaunchRequest& request,
                                                       bool write_app_id, Notify notify) {
  if (write_app_id) {
    TRY(write_app_id_file(request.game));
  }
  // proton_command() only names this folder, in STEAM_COMPAT_DATA_PATH, so it is made before the
  // spawn.
  TRY(files::make_dirs(request.compat_data));
  return watch(proton_command(request), std::move(notify));
}

std::expected<GameProcess, IoError> GameProcess::start_windows(const fs::path& game_folder,
                                                               bool write_app_id, Notify) {
  if (write_app_id) {
    TRY(write_app_id_file(game_folder));
  }
  return std::unexpected(
      files::error_with_text(std::errc::not_supported, "this build can't run on this computer"));
}

}  // namespace orvik::launch
