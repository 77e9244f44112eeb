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
  // Drops what holds for one frame only: the next frame sees a changed Wine install.
  void begin_frame() { wine_installed_.reset(); }

  // has_steam_drm of the instance's "GeometryDash.exe", read again whenever the file's stat
  // changed. A missing or unreadable file has no DRM. Allocates nothing once warm.
  bool game_has_steam_drm(const instances::Instance& instance);

  // The Wine install's state, worked out once per frame with `probe`.
  template <class Probe>
  bool wine_installed(Probe&& probe) {
    if (!wine_installed_) wine_installed_ = probe();
    return *wine_installed_;
  }

 private:
  struct Seen {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    bool operator==(const Seen&) const = default;
  };
  struct Entry {
    Seen seen;
    bool drm = false;
    // Changed long enough before it was read that a later change shows in the stat.
    bool settled = false;
  };
  std::unordered_map<std::string, Entry> drm_;
  std::string exe_;  // the path being looked at, kept for its capacity
  std::optional<bool> wine_installed_;
};

}  // namespace orvik::app::play
