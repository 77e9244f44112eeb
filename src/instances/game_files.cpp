/*
 * Works out the state of a game folder from the names directly in it.
 */
#include "instances/game_files.h"

namespace orvik::instances {

GameFiles game_files_of(const std::filesystem::path& game_dir) {
  std::error_code ec;
  // Checked first: a folder with both the marker and game files is still Unfinished.
  if (std::filesystem::exists(game_dir / kDownloadMarker, ec)) return GameFiles::Unfinished;
  std::filesystem::directory_iterator it(game_dir, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (!it->path().filename().native().starts_with('.')) return GameFiles::Present;
  }
  return GameFiles::Missing;
}

}  // namespace orvik::instances
