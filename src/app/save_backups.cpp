/*
 * Turns a backup's time stamp into a rounded-down age in words, measured against a given time or
 * the system clock.
 */
#include "app/save_backups.h"

#include <chrono>
#include <cstdint>

#include "fmt/format.h"

namespace orvik::app {

using instances::save_backup::BackupTime;

std::string ago(BackupTime time, BackupTime now) {
  // Unsigned milliseconds: compare before subtracting, so a stamp ahead of the clock is 0.
  const std::uint64_t seconds =
      time >= now ? 0 : std::chrono::duration_cast<std::chrono::seconds>(now - time).count();
  if (seconds < 60) return "Just now";
  std::uint64_t count;
  const char* unit;
  if (seconds < 3'600) {
    count = seconds / 60;
    unit = "minute";
  } else if (seconds < 86'400) {
    count = seconds / 3'600;
    unit = "hour";
  } else {
    count = seconds / 86'400;
    unit = "day";
  }
  // 119 seconds is 119 / 60 = 1, so "1 minute ago"; 7'200 seconds is 7'200 / 3'600 = 2, so "2
  // hours ago".
  return fmt::format("{} {}{} ago", count, unit, count == 1 ? "" : "s");
}

std::string ago(BackupTime time) {
  auto now = std::chrono::time_point_cast<BackupTime::duration>(std::chrono::system_clock::now());
  return ago(time, now);
}

}  // namespace orvik::app
