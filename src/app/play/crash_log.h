#pragma once

// The crash log a game wrote during its last run, for the report after it exited.

#include <chrono>
#include <filesystem>
#include <optional>

namespace orvik::app::play {

// The newest regular file (links never count) in the game folder's "crashlogs",
// "geode/crashlogs" or ".echo/crashlogs" modified at or after the start; of equal times the
// path that sorts last. Unreadable folders and entries are skipped.
std::optional<std::filesystem::path> new_crash_log(const std::filesystem::path& game_folder,
                                                   std::chrono::system_clock::time_point start);

}  // namespace orvik::app::play
