/*
 * Builds the launcher's, Steam's and the game's folders from HOME, XDG_DATA_HOME or a given base
 * folder by joining paths alone. Nothing here looks at the disk, so a returned folder need not
 * exist.
 */
#include "platform/paths.h"

#include <cstdlib>

#include "platform/game_app.h"

namespace orvik::platform {

namespace {

std::optional<std::filesystem::path> env_path(const char* name) {
  const char* value = std::getenv(name);
  // An empty value counts as unset: joined to an empty HOME, data_dir would become the relative
  // ".local/share/orvik", below whatever folder the launcher runs in.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

std::optional<std::filesystem::path> home_dir() {
  return env_path("HOME");
}

std::optional<std::filesystem::path> data_dir() {
  // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
  if (auto xdg = env_path("XDG_DATA_HOME"); xdg && xdg->is_absolute()) return *xdg / "orvik";
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / ".local" / "share" / "orvik";
}

std::vector<std::filesystem::path> steam_folder_candidates() {
  return steam_folder_candidates(home_dir());
}

std::vector<std::filesystem::path> steam_folder_candidates(
    const std::optional<std::filesystem::path>& home) {
  // Checked here too, since a caller can pass an empty path that never went through env_path.
  if (!home || home->empty()) return {};
  return {
      *home / ".local/share/Steam",
      *home / ".steam/steam",
      *home / ".var/app/com.valvesoftware.Steam/.local/share/Steam",
  };
}

std::filesystem::path native_save_dir(const std::filesystem::path& home) {
  return home / "Library" / "Application Support" / "GeometryDash";
}

std::filesystem::path proton_save_dir(const std::filesystem::path& library) {
  return prefix_save_dir(library / "steamapps/compatdata" / kGameAppIdText);
}

std::filesystem::path prefix_save_dir(const std::filesystem::path& compat_data) {
  return compat_data / "pfx/drive_c/users/steamuser/AppData/Local/GeometryDash";
}

}  // namespace orvik::platform
