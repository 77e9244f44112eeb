/*
 * Maintains a short list of disjoint rectangles to repaint. `add` clips the new one to the
 * surface, merges overlaps, then trades extra area for fewer rectangles.
 */
#include "tovu_gfx/damage/damage_region.h"

#include <algorithm>
#include <limits>

namespace tovu_gfx::damage {

void DamageRegion::merge_into(std::size_t i, std::size_t j) {
  rects[i] = rects[i].union_with(rects[j]);
  // The last rectangle fills the gap, so order and indices change.
  rects[j] = rects.back();
  rects.pop_back();
}

void DamageRegion::merge_overlaps() {
  bool merged = true;
  while (merged) {
    // A union can reach rectangles that neither part touched, so the scan restarts after each
    // merge.
    merged = false;
    for (std::size_t i = 0; i < rects.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        if (overlaps(rects[i], rects[j])) {
          merge_into(i, j);
          merged = true;
          break;
        }
      }
    }
  }
}

void DamageRegion::add(const PixelRect& rect) {
  PixelRect r = rect.intersect(surface);
  if (r.is_empty()) return;
  rects.push_back(r);
  merge_overlaps();
  while (rects.size() > MAX_RECTS) {
    std::size_t bi = 0, bj = 1;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < rects.size(); ++i) {
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        // Extra pixels the union would repaint: two 10 × 10 squares 10 apart cost 300 - 200 = 100.
        std::int64_t cost = area(rects[i].union_with(rects[j])) - area(rects[i]) - area(rects[j]);
        if (cost < best) {
          best = cost;
          bi = i;
          bj = j;
        }
      }
    }
    merge_into(bi, bj);
    merge_overlaps();
  }
  std::int64_t sum = 0;
  for (const PixelRect& q : rects) sum += area(q);
  // Disjoint rectangles make the sum exact. On 100 × 100, 7500 stays and 7501 becomes whole.
  if (4 * sum > 3 * area(surface)) rects.assign(1, surface);
}

bool DamageRegion::contains(const PixelRect& r) const {
  return std::any_of(rects.begin(), rects.end(), [&](const PixelRect& q) { return q.contains(r); });
}

bool DamageRegion::touches(const PixelRect& r) const {
  return std::any_of(rects.begin(), rects.end(),
                     [&](const PixelRect& q) { return overlaps(q, r); });
}

}  // namespace tovu_gfx::damage
