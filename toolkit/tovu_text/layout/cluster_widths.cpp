/*
 * Adds up glyph advances per cluster and keeps running sums in cluster order, so a width query is
 * two searches and one subtraction.
 */
#include "tovu_text/layout/cluster_widths.h"

#include <algorithm>
#include <numeric>

namespace tovu_text::layout {

ClusterWidths::ClusterWidths(std::span<const ScaledRun> runs) {
  struct Pair {
    std::size_t cluster;
    float width;
  };
  std::vector<Pair> pairs;
  for (const ScaledRun& run : runs) {
    for (const ScaledGlyph& g : run.glyphs) {
      if (!pairs.empty() && pairs.back().cluster == g.cluster) {
        pairs.back().width += g.advance;
      } else {
        pairs.push_back({g.cluster, g.advance});
      }
    }
  }
  // Glyphs of right-to-left runs come with descending clusters, while the searches need ascending
  // starts.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const Pair& a, const Pair& b) { return a.cluster < b.cluster; });
  starts_.reserve(pairs.size());
  prefix_.reserve(pairs.size() + 1);
  for (const Pair& p : pairs) {
    starts_.push_back(p.cluster);
    prefix_.push_back(prefix_.back() + p.width);
  }
}

std::size_t ClusterWidths::clusters_before(std::size_t offset) const {
  return static_cast<std::size_t>(std::lower_bound(starts_.begin(), starts_.end(), offset) -
                                  starts_.begin());
}

float ClusterWidths::width_between(std::size_t start, std::size_t end) const {
  if (end <= start) return 0;
  // With starts 0, 2, 5 and widths 10, 8, 6 the sums are 0, 10, 18, 24, so [2, 5) gives 18 - 10 =
  // 8.
  return prefix_[clusters_before(end)] - prefix_[clusters_before(start)];
}

}  // namespace tovu_text::layout
