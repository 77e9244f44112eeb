#include "app/play/readiness_cache.h"

#include <sys/stat.h>
#include <time.h>

#include "launch/steam_drm.h"

namespace orvik::app::play {

namespace {

// A file changed this recently may change again within the same time stamp: its answer is
// read again until it has been quiet this long.
constexpr std::int64_t kSettleNs = 2'000'000'000;

// Instances come and go by renames and deletes; past this many executables the table starts
// over rather than keep folders that are gone.
constexpr std::size_t kMaxEntries = 1024;

std::int64_t nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

bool ReadinessCache::game_has_steam_drm(const instances::Instance& instance) {
  // instance.game_dir() / "GeometryDash.exe", without making a path.
  const std::filesystem::path& folder =
      instance.config.game_folder ? *instance.config.game_folder : instance.folder;
  exe_.assign(folder.native());
  if (!instance.config.game_folder) exe_.append("/game");
  exe_.append("/GeometryDash.exe");
  const std::string& exe = exe_;
  struct stat st {};
  if (::stat(exe.c_str(), &st) != 0) {
    drm_.erase(exe);
    return false;
  }
  // The change time moves with every write and rename, also one that restores the mtime.
  const Seen seen{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                  static_cast<std::int64_t>(st.st_size), nanoseconds(st.st_mtim),
                  nanoseconds(st.st_ctim)};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Read after the stat: a change in between differs from `seen` at the next look.
  return drm_answer(exe, seen, nanoseconds(now),
                    [&] { return launch::has_steam_drm(exe.c_str()); });
}

const bool* ReadinessCache::trusted(const std::string& exe, const Seen& seen) const {
  const auto it = drm_.find(exe);
  if (it == drm_.end() || !it->second.settled || it->second.seen != seen) return nullptr;
  return &it->second.drm;
}

void ReadinessCache::keep(const std::string& exe, const Seen& seen, bool drm,
                          std::int64_t now_ns) {
  const bool settled = now_ns - seen.changed_ns > kSettleNs;
  if (auto it = drm_.find(exe); it != drm_.end()) {
    it->second = Entry{seen, drm, settled};
  } else {
    if (drm_.size() >= kMaxEntries) drm_.clear();
    drm_.emplace(exe, Entry{seen, drm, settled});
  }
}

}  // namespace orvik::app::play
