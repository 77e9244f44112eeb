/*
 * Turns row numbers into offsets and back for a list whose rows are only partly measured.
 * set_height feeds each measurement into the totals and both Fenwick trees, offset_of reads the
 * trees and fills in unmeasured rows at the average, and row_at searches over offset_of. The trees
 * need one entry more than there are rows, so set_count has to size them before heights are
 * recorded.
 */
#include "tovu_ui/scroll/row_heights.h"

#include <fmt/core.h>

#include <algorithm>

#include "tovu_ui/stop.h"

namespace tovu_ui::scroll {

namespace {
template <class T>
T prefix(const std::vector<T>& tree, std::uint64_t n) {
  T sum = 0;
  // k &= k - 1 drops the lowest set bit: n = 6 adds tree[6] (rows 5 and 6, counted from 1), then
  // tree[4] (rows 1 to 4).
  for (std::uint64_t k = n; k > 0; k &= k - 1) sum += tree[k];
  return sum;
}

template <class T>
void add(std::vector<T>& tree, std::uint64_t k, T value) {
  for (; k < tree.size(); k += k & (~k + 1)) tree[k] += value;
}
}  // namespace

float RowHeights::average() const {
  if (known_count == 0) return default_height;
  return static_cast<float>(known_sum / static_cast<double>(known_count));
}

float RowHeights::height_of(std::uint64_t row) const {
  if (row < rows.size() && rows[row]) return *rows[row];
  return average();
}

bool RowHeights::is_known(std::uint64_t row) const {
  return row < rows.size() && rows[row].has_value();
}

float RowHeights::offset_of(std::uint64_t row) const {
  const std::uint64_t n = std::min<std::uint64_t>(row, rows.size());
  const double measured = prefix(height_sums, n);
  const std::uint64_t measured_rows = prefix(known_counts, n);
  const double estimated = static_cast<double>(n - measured_rows) * average();
  return row_gap * static_cast<float>(n) + static_cast<float>(measured + estimated);
}

std::uint64_t RowHeights::row_at(float offset) const {
  if (rows.size() < 2) return 0;
  // Row 0 is never tested, so an offset before it still gives 0.
  std::uint64_t lo = 0, hi = rows.size();
  while (hi - lo > 1) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    if (offset_of(mid) <= offset) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

void RowHeights::set_count(std::uint64_t n) {
  if (n == rows.size()) return;
  rows.resize(n);
  known_sum = 0;
  known_count = 0;
  // Resizing the trees would not do: growing from 3 rows to 4 adds an entry that must sum rows 1
  // to 4.
  height_sums.assign(n + 1, 0.0);
  known_counts.assign(n + 1, 0);
  for (std::uint64_t i = 0; i < n; ++i) {
    if (!rows[i]) continue;
    known_sum += *rows[i];
    ++known_count;
    add(height_sums, i + 1, static_cast<double>(*rows[i]));
    add(known_counts, i + 1, std::uint32_t{1});
  }
}

void RowHeights::set_height(std::uint64_t row, float height) {
  if (row >= rows.size()) {
    stop_program(fmt::format("row {} measured in a list of {} rows", row, rows.size()));
  }
  const double old = rows[row].value_or(0.0f);
  if (!rows[row]) {
    ++known_count;
    add(known_counts, row + 1, std::uint32_t{1});
  }
  rows[row] = height;
  // Only the difference goes in: remeasuring 24 as 30 adds 6.
  known_sum += height - old;
  add(height_sums, row + 1, height - old);
}

}  // namespace tovu_ui::scroll
