/*
 * Decides which rows a virtual list builds and how much empty space replaces the others. plan_rows
 * collects the visible range and the pinned row in row order, merges them where they meet, then
 * takes the spacers around the runs from the row offsets. built_rows and built_rows_into flatten
 * the runs into single row numbers.
 */
#include "tovu_ui/scroll/row_plan.h"

#include <algorithm>

namespace tovu_ui::scroll {

std::vector<std::uint64_t> RowPlan::built_rows() const {
  std::vector<std::uint64_t> out;
  built_rows_into(out);
  return out;
}

void RowPlan::built_rows_into(std::vector<std::uint64_t>& out) const {
  std::size_t n = 0;
  for (const PlannedRun& run : runs) n += run.rows.end - run.rows.start;
  out.clear();
  out.reserve(n);
  for (const PlannedRun& run : runs) {
    for (std::uint64_t r = run.rows.start; r < run.rows.end; ++r) out.push_back(r);
  }
}

RowPlan plan_rows(const RowOffsets& offsets, RowRange visible,
                  std::optional<std::uint64_t> pinned) {
  RowRange ranges[3];
  int n = 0;
  const std::uint64_t count = offsets.count();
  const bool pin = pinned && *pinned < count;
  if (pin && *pinned < visible.start) ranges[n++] = {*pinned, *pinned + 1};
  ranges[n++] = visible;
  if (pin && *pinned >= visible.end) ranges[n++] = {*pinned, *pinned + 1};

  RowRange merged[3];
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const RowRange r = ranges[i];
    if (r.start >= r.end) continue;
    // Ranges that only touch join too: pinned row 4 and visible [5, 8) become [4, 8), with no
    // spacer between.
    if (m > 0 && r.start <= merged[m - 1].end) {
      merged[m - 1].end = std::max(merged[m - 1].end, r.end);
    } else {
      merged[m++] = r;
    }
  }

  RowPlan plan;
  const float gap = offsets.gap();
  std::uint64_t previous_end = 0;
  for (int i = 0; i < m; ++i) {
    PlannedRun run{std::nullopt, merged[i]};
    if (merged[i].start > previous_end) {
      // With height 20 and gap 4, skipping rows 3 and 4 gives 120 - 72 - 4 = 44: two rows and the
      // gap between them.
      run.spacer_before = std::max(
          offsets.offset_of(merged[i].start) - offsets.offset_of(previous_end) - gap, 0.0f);
    }
    plan.runs.push_back(run);
    previous_end = merged[i].end;
  }
  if (previous_end < count) {
    plan.trailing =
        std::max(offsets.offset_of(count) - offsets.offset_of(previous_end) - gap, 0.0f);
  }
  return plan;
}

}  // namespace tovu_ui::scroll
