/*
 * Asks whether Steam runs and, on a clear no, tries to open it and words the notice.
 */
#include "app/windows_steam.h"

#include "platform/host/processes.h"

namespace orvik::app {

std::expected<bool, std::error_code> steam_running(const SteamRunning& probe) {
  return probe ? probe() : platform::host::steam_running();
}

std::optional<Notice> steam_needed_notice(const SteamRunning& probe,
                                          const std::filesystem::path& opener) {
  auto running = steam_running(probe);
  // A failed probe gives no notice, just like a running Steam: not knowing isn't taken as a no.
  if (!running || *running) return std::nullopt;
  if (!platform::open_detached("steam://open/main", opener)) {
    return Notice::failure("Steam isn't running");
  }
  return Notice::failure("Starting Steam, press Play again once it's open");
}

}  // namespace orvik::app
