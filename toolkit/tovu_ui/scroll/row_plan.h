#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovu_ui/scroll/row_offsets.h"

namespace tovu_ui::scroll {

// Half-open range of row indices.
struct RowRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const RowRange&, const RowRange&) = default;
};

struct PlannedRun {
  // Stands in for the unbuilt rows before the run; none when the run follows the previous one
  // directly or starts at row 0.
  std::optional<float> spacer_before;
  RowRange rows;
};

// A plan's runs, held inline: there are never more than the visible rows and a pinned row make.
class PlannedRuns {
 public:
  void push_back(const PlannedRun& run) { runs_[size_++] = run; }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  const PlannedRun* begin() const { return runs_.data(); }
  const PlannedRun* end() const { return runs_.data() + size_; }
  const PlannedRun& operator[](std::size_t i) const { return runs_[i]; }

 private:
  std::array<PlannedRun, 3> runs_{};
  std::size_t size_ = 0;
};

struct RowPlan {
  PlannedRuns runs;
  float trailing = 0;  // the spacer after the last run

  // Every row of every run, in the order the list opens them.
  std::vector<std::uint64_t> built_rows() const;
  // The same into `out`, which is cleared first and keeps its room.
  void built_rows_into(std::vector<std::uint64_t>& out) const;
};

// The runs of rows a virtual list builds this frame: the visible ones and a pinned row (the
// focused or requested one) wherever it is, with spacers for the rest. A spacer is one gap
// short because the list puts a gap on either side of it.
RowPlan plan_rows(const RowOffsets& offsets, RowRange visible, std::optional<std::uint64_t> pinned);

}  // namespace tovu_ui::scroll
