#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tovu_ui/scroll/row_offsets.h"

namespace tovu_ui::scroll {

// Rows measured as they are built and estimated until then: an unmeasured row counts at the
// average of the measured ones. Prefix sums live in two Fenwick trees (1-based, entry 0 unused),
// so an offset costs O(log n).
class RowHeights final : public RowOffsets {
 public:
  std::vector<std::optional<float>> rows;      // measured height, or none
  std::vector<double> height_sums{0.0};        // Fenwick tree of the measured heights
  std::vector<std::uint32_t> known_counts{0};  // Fenwick tree of measured rows
  double known_sum = 0;
  std::uint64_t known_count = 0;
  float row_gap = 0;
  float default_height = 24;  // the estimate while nothing is measured

  std::uint64_t count() const override { return rows.size(); }
  float gap() const override { return row_gap; }
  float height_of(std::uint64_t row) const override;
  bool is_known(std::uint64_t row) const override;
  float offset_of(std::uint64_t row) const override;
  std::uint64_t row_at(float offset) const override;

  // Keeps the measurements of the rows that stay; rebuilds the trees.
  void set_count(std::uint64_t n);
  // Records (or replaces) one row's measured height.
  void set_height(std::uint64_t row, float height);

  float average() const;
};

}  // namespace tovu_ui::scroll
