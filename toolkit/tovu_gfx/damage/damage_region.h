#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "tovu_gfx/geometry/pixel_rect.h"

namespace tovu_gfx::damage {

// Area in 64 bits; empty rectangles have none.
inline std::int64_t area(const PixelRect& r) {
  return r.width() * r.height();
}
// Whether the intersection is non-empty (touching edges do not overlap).
inline bool overlaps(const PixelRect& a, const PixelRect& b) {
  return !a.intersect(b).is_empty();
}

// What a frame must repaint: at most four non-overlapping rectangles inside the surface, or
// the surface itself, plus the backdrop blurs whose cached pixels stay valid.
struct DamageRegion {
  static constexpr std::size_t MAX_RECTS = 4;

  std::vector<PixelRect> rects;
  // (new command index, old command index) of each backdrop blur that may keep its pixels.
  std::vector<std::pair<std::size_t, std::size_t>> blur_moves;
  PixelRect surface;

  static DamageRegion whole(const PixelRect& surface) { return {{surface}, {}, surface}; }

  // Merges overlaps, keeps at most four rectangles by merging the cheapest pairs, and turns
  // into the whole surface past three quarters of it.
  void add(const PixelRect& r);
  bool is_whole() const { return rects.size() == 1 && rects[0] == surface; }
  bool is_empty() const { return rects.empty(); }
  bool contains(const PixelRect& r) const;
  bool touches(const PixelRect& r) const;

 private:
  void merge_into(std::size_t i, std::size_t j);
  void merge_overlaps();
};

}  // namespace tovu_gfx::damage
