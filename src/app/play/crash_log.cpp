/*
 * Finds the crash log a run left: the newest regular file in three folders under the game folder,
 * last modified no earlier than the run's start.
 */
#include "app/play/crash_log.h"

#include <sys/stat.h>

#include <tuple>

namespace orvik::app::play {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

namespace {

// The entry's modification time to the nanosecond, when it is a regular file itself.
std::optional<Clock::time_point> regular_file_time(const fs::path& path) {
  struct stat st {};
  // lstat looks at a link itself, so links are skipped.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  auto since_epoch =
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(since_epoch));
}

}  // namespace

std::optional<fs::path> new_crash_log(const fs::path& game_folder, Clock::time_point start) {
  std::optional<std::tuple<Clock::time_point, fs::path>> newest;
  for (const char* folder : {"crashlogs", "geode/crashlogs", ".echo/crashlogs"}) {
    std::error_code ec;
    fs::directory_iterator it(game_folder / folder, ec);
    // A missing folder sets ec and is passed over; an error midway ends only that folder's scan.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::optional<Clock::time_point> time = regular_file_time(it->path());
      if (!time || *time < start) continue;
      auto candidate = std::make_tuple(*time, it->path());
      // Files with equal times are ordered by path, so the pick doesn't depend on directory order.
      if (!newest || candidate > *newest) newest = std::move(candidate);
    }
  }
  if (!newest) return std::nullopt;
  return std::get<1>(std::move(*newest));
}

}  // namespace orvik::app::play
