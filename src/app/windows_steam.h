#pragma once

// Before a launch that goes through Steam for Linux: is that Steam running?

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

#include "app/messages.h"
#include "platform/open.h"

namespace orvik::app {

using SteamRunning = std::function<std::expected<bool, std::error_code>()>;

// Asks the probe, or the process list when there is none.
std::expected<bool, std::error_code> steam_running(const SteamRunning& probe);

// None when Steam runs, or when the process list can't be read. Otherwise asks the opener to
// open Steam (not waited for) and says to press Play again; "Steam isn't running" when even
// the opener can't start.
std::optional<Notice> steam_needed_notice(const SteamRunning& probe = {},
                                          const std::filesystem::path& opener = platform::kOpener);

}  // namespace orvik::app
