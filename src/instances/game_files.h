#pragma once

#include <filesystem>
#include <string_view>

namespace orvik::instances {

// The empty file that marks a game folder whose download hasn't finished. Installs rely on
// this exact name.
inline constexpr std::string_view kDownloadMarker = ".qvn-download-incomplete";

// The state of an instance's game folder.
enum class GameFiles {
  Missing,     // no folder, an unreadable one, or only hidden entries
  Unfinished,  // the download marker is there
  Present,     // at least one entry that isn't hidden
};

GameFiles game_files_of(const std::filesystem::path& game_dir);

}  // namespace orvik::instances
