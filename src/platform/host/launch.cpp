/*
 * Builds the command that runs the game and, as a separate step, gives its executable the
 * permission to run.
 */
#include "platform/host/launch.h"

#include <sys/stat.h>

#include "fs/files.h"
#include "platform/fd.h"
#include "platform/game_app.h"

namespace orvik::platform::host {

namespace fs = std::filesystem;

Command command(const fs::path& game_folder) {
  Command c;
  c.program = game_folder / kGameExecutable;
  c.dir = game_folder;
  c.env = {{"SteamAppId", std::string(kGameAppIdText)}};
  return c;
}

std::expected<void, std::error_code> prepare(const fs::path& game_folder) {
  const fs::path exe = game_folder / kGameExecutable;
  struct stat st {};
  if (::stat(exe.c_str(), &st) != 0) return std::unexpected(last_os_error());
  if ((st.st_mode & 0111) != 0) return {};
  // The 07777 mask drops the file type bits that st_mode also holds and keeps the other
  // permissions: 0644 becomes 0755.
  if (auto set = orvik::fs::set_mode(exe, fs::perms((st.st_mode & 07777) | 0111)); !set) {
    return std::unexpected(set.error().code);
  }
  return {};
}

}  // namespace orvik::platform::host
