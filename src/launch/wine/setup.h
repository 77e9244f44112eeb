#pragma once

// The one-time Wine setup: the Wine build (a configured archive, else the system's Wine), the
// prefix, and Steam for Windows installed and started in it. Resumes from whatever the disk
// holds; blocks for minutes, so it runs on a background job.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "launch/wine/distribution.h"

namespace orvik::launch::wine {

enum class SetupStep {
  DownloadingWine,
  MakingPrefix,
  DownloadingSteam,
  InstallingSteam,
  StartingSteam
};

using StepCallback = std::function<void(SetupStep)>;

// Where the downloads come from and how far they may go; tests point them at a loopback server.
struct SetupSources {
  std::optional<WineArchive> wine_archive = configured_archive();
  std::string steam_installer =
      "https://cdn.akamai.steamstatic.com/client/installer/SteamSetup.exe";
  std::chrono::milliseconds steam_timeout = std::chrono::seconds(300);
  std::uint64_t steam_cap = 32ull * 1024 * 1024;
  // Told where Steam's installer really came from, after redirects.
  std::function<void(std::string_view)> log = {};
};

std::expected<void, std::string> setup_wine(const std::filesystem::path& tools,
                                            const std::filesystem::path& prefix,
                                            const StepCallback& on_step,
                                            const BytesCallback& on_bytes,
                                            const SetupSources& sources = {});

}  // namespace orvik::launch::wine
