#include "steam/locate.h"

#include "platform/paths.h"
#include "steam/files.h"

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

}  // namespace orvik::steam
