#pragma once

// What launch readiness keeps so that asking it for every shown instance every frame costs
// about one stat of each executable: the Steam DRM answer per executable, trusted only while
// the file's stat is unchanged, and the Wine install's state for the current frame only.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "instances/instance.h"

namespace orvik::app::play {

class ReadinessCache {
 public:
  // What the cache knows a file by: its stat, which moves with every change of it.
  struct Seen {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    friend bool operator==(const Seen&, const Seen&) = default;
  };

  // Drops what holds for one frame only: the next frame sees a changed Wine install.
  void begin_frame() { wine_installed_.reset(); }

  // has_steam_drm of the instance's "GeometryDash.exe", read again whenever the file's stat
  // changed. A missing or unreadable file has no DRM. Allocates nothing once warm.
  bool game_has_steam_drm(const instances::Instance& instance);

  // The DRM answer for the file at `exe` whose stat is `seen` at wall time `now_ns`: the kept
  // one while the file was seen so and had settled, else what `read` says, kept.
  template <class Read>
  bool drm_answer(const std::string& exe, const Seen& seen, std::int64_t now_ns, Read&& read) {
    if (const bool* kept = trusted(exe, seen)) return *kept;
    const bool drm = read();
    keep(exe, seen, drm, now_ns);
    return drm;
  }

  // The Wine install's state, worked out once per frame with `probe`.
  template <class Probe>
  bool wine_installed(Probe&& probe) {
    if (!wine_installed_) wine_installed_ = probe();
    return *wine_installed_;
  }

 private:
  struct Entry {
    Seen seen;
    bool drm = false;
    // Changed long enough before it was read that a later change shows in the stat.
    bool settled = false;
  };
  const bool* trusted(const std::string& exe, const Seen& seen) const;
  void keep(const std::string& exe, const Seen& seen, bool drm, std::int64_t now_ns);

  std::unordered_map<std::string, Entry> drm_;
  std::string exe_;  // the path being looked at, kept for its capacity
  std::optional<bool> wine_installed_;
};

}  // namespace orvik::app::play
