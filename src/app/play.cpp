#include "app/play.h"

#include "fmt/format.h"
#include "format/text.h"
#include "steam/compat_tools.h"

namespace orvik::app {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kAppId = 322170;

struct ProtonTool {
  fs::path proton;
  std::optional<fs::path> runtime;
};

}  // namespace

std::string launch_blocker_message(LaunchBlocker blocker, const gd::GdVersion& version) {
  switch (blocker) {
    case LaunchBlocker::EncryptedMacBuild:
      return fmt::format("Pre-2.2 mac builds are encrypted. Use a Windows instance of {}",
                         version.to_string());
    case LaunchBlocker::NeedsMac:
      return "Mac builds need a Mac";
    case LaunchBlocker::NoSteam:
      return "Steam not found";
    case LaunchBlocker::NoProton:
      return fmt::format("Install {} in Steam first", launch::kProtonName);
    case LaunchBlocker::SteamDrm:
      return fmt::format("{} has Steam DRM, so it runs from Steam's install", version.to_string());
  }
  return {};
}

std::optional<launch::LaunchRequest> proton_request(const LaunchEnvironment& environment,
                                                    const instances::Instance& instance,
                                                    bool use_steam_data) {
  if (!environment.steam) return std::nullopt;
  const fs::path& steam = *environment.steam;
  std::optional<fs::path> steam_data;
  std::error_code ec;
  fs::path own_data = steam / "steamapps" / "compatdata" / std::to_string(kAppId);
  if (use_steam_data && fs::is_directory(own_data, ec)) {
    steam_data = own_data;
  } else if (instance.config.game_folder) {
    steam_data =
        steam::shortcut_compat_dir(steam, environment.shortcuts, *instance.config.game_folder);
  }

  std::optional<ProtonTool> tool;
  if (environment.proton) tool = ProtonTool{*environment.proton, environment.runtime};
  fs::path compat_data;
  if (steam_data) {
    compat_data = *steam_data;
    // The data folder is named after its app: Steam may map that app to another Proton.
    std::uint64_t app_id = 0;
    if (format::parse_u64(format::lossy_utf8(compat_data.filename().native()), app_id) &&
        app_id <= UINT32_MAX) {
      if (auto mapped = steam::steam_compat_tool(steam, static_cast<std::uint32_t>(app_id))) {
        tool = ProtonTool{mapped->folder, mapped->runtime};
      }
    }
  } else {
    compat_data = instance.folder / "proton";
  }
  if (!tool) return std::nullopt;
  return launch::LaunchRequest{.proton = tool->proton,
                               .steam = steam,
                               .game = instance.game_dir(),
                               .compat_data = compat_data,
                               .runtime = tool->runtime};
}

}  // namespace orvik::app
