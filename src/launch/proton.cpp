/*
 * Looks up Proton and its Linux runtime in Steam's libraries and builds the command that runs the
 * game with them. Both lookups share one search that takes a tool folder only when its entry file
 * is there. Nothing is started here: GameProcess::start() spawns the finished command.
 */
#include "launch/proton.h"

#include "launch/dll_overrides.h"
#include "platform/game_app.h"
#include "steam/library.h"

namespace orvik::launch {

namespace fs = std::filesystem;
namespace files = orvik::fs;

namespace {

constexpr std::string_view kAppId = platform::kGameAppIdText;

// The first library whose steamapps/common/`tool` holds `file`; a tool folder without it is
// passed over for the next library's.
std::optional<fs::path> tool_in_libraries(const fs::path& steam, std::string_view tool,
                                          std::string_view file) {
  for (const fs::path& library : steam::steam_libraries(steam)) {
    fs::path folder = library / "steamapps" / "common" / tool;
    // With an error code passed in, a folder that is missing or can't be read counts as no match
    // instead of throwing, and the search goes on.
    std::error_code ec;
    if (fs::is_regular_file(folder / file, ec)) return folder;
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> find_proton(const fs::path& steam) {
  return tool_in_libraries(steam, kProtonName, "proton");
}

std::optional<fs::path> find_runtime(const fs::path& steam) {
  return tool_in_libraries(steam, "SteamLinuxRuntime_4", "_v2-entry-point");
}

std::expected<void, files::IoError> write_app_id_file(const fs::path& game_folder) {
  fs::path file = game_folder / "steam_appid.txt";
  std::error_code ec;
  // symlink_status doesn't follow links, so even a dangling link counts as existing and is kept. A
  // check that fails for another reason also skips the write and reports success.
  if (fs::symlink_status(file, ec).type() != fs::file_type::not_found) return {};
  return files::write_atomic(file, std::string(kAppId) + "\n", ".orvik-tmp");
}

platform::Command proton_command(const LaunchRequest& request) {
  platform::Command c;
  // Relative to the command's working directory, which is set to the game folder below.
  const std::string exe = (fs::path(".") / "GeometryDash.exe").native();
  const std::string proton = (request.proton / "proton").native();
  if (request.runtime) {
    c.program = *request.runtime / "_v2-entry-point";
    // What follows "--" is the command the entry point runs inside the runtime: the proton script
    // with its own verb and the exe.
    c.args = {"--verb=waitforexitandrun", "--", proton, "waitforexitandrun", exe};
  } else {
    c.program = proton;
    c.args = {"run", exe};
  }
  c.dir = request.game;
  c.env = {{"STEAM_COMPAT_DATA_PATH", request.compat_data.native()},
           {"STEAM_COMPAT_CLIENT_INSTALL_PATH", request.steam.native()},
           {"SteamAppId", std::string(kAppId)},
           {"SteamGameId", std::string(kAppId)},
           {"STEAM_COMPAT_APP_ID", std::string(kAppId)}};
  std::string overrides = dll_overrides(request.game);
  if (!overrides.empty()) c.env.emplace_back("WINEDLLOVERRIDES", std::move(overrides));
  return c;
}

}  // namespace orvik::launch
