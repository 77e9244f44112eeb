#pragma once
// The width of the clusters between two offsets of a paragraph, by two binary searches.

#include <cstddef>
#include <span>
#include <vector>

#include "tovu_text/layout/scaled_run.h"

namespace tovu_text::layout {

class ClusterWidths {
 public:
  ClusterWidths() = default;
  explicit ClusterWidths(std::span<const ScaledRun> runs);

  // The width of the clusters whose start lies in [start, end).
  float width_between(std::size_t start, std::size_t end) const;

 private:
  std::size_t clusters_before(std::size_t offset) const;

  std::vector<std::size_t> starts_;
  std::vector<float> prefix_{0.0f};  // one longer than starts_
};

}  // namespace tovu_text::layout
