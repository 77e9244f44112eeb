#include "steam/locate.h"

#include "platform/paths.h"
#include "steam/files.h"
#include "steam/library.h"

namespace orvik::steam {

std::optional<std::filesystem::path> steam_folder() {
  return steam_folder(platform::home_dir());
}

std::optional<std::filesystem::path> steam_folder(
    const std::optional<std::filesystem::path>& home) {
  for (const auto& candidate : platform::steam_folder_candidates(home)) {
    // ~/.steam/steam is usually a link. Steam writes its resolved folder into
    // libraryfolders.vdf, so resolving it here lets steam_libraries list that folder once.
    auto folder = canonical_or_given(candidate);
    if (is_folder(folder / "steamapps")) return folder;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> main_save_dir() {
  auto steam = steam_folder();
  if (!steam) return std::nullopt;
  return main_save_dir(*steam);
}

std::optional<std::filesystem::path> main_save_dir(const std::filesystem::path& steam) {
  auto library = steam_app_library(steam, kGameAppId);
  if (!library) return std::nullopt;
  return main_save_in_library(*library);
}

std::optional<std::filesystem::path> main_save_in_library(const std::filesystem::path& library) {
  // The prefix appears at the game's first start through Proton; before that there is no save.
  if (!is_folder(library / "steamapps/compatdata" / std::to_string(kGameAppId) / "pfx")) {
    return std::nullopt;
  }
  return platform::proton_save_dir(library);
}

}  // namespace orvik::steam
