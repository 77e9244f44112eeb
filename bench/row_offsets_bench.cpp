// A virtual list of 100,000 measured rows: where a row starts and which row holds an offset.
// The reference sums the heights of every row above, as a list without prefix sums would.
#include <fmt/core.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench_report.h"
#include "tovu_ui/scroll/row_heights.h"

namespace {

// Times a round trip through a long list, from a row to its offset and back to the row holding
// that offset, once with RowHeights and once with the linear scans here. main gives both the same
// heights and gap and leaves about one row in ten unmeasured, which PlainRows counts at the
// average of the measured rows. Both timed lambdas draw from the same 256 random rows through one
// shared cursor.
struct PlainRows {
  std::vector<float> heights;  // 0 marks an unmeasured row
  float gap = 2;

  float average() const {
    double sum = 0;
    std::uint64_t n = 0;
    for (float h : heights) {
      if (h > 0) {
        sum += h;
        ++n;
      }
    }
    return n ? static_cast<float>(sum / static_cast<double>(n)) : 24.0f;
  }
  float offset_of(std::uint64_t row) const {
    const float avg = average();
    double sum = 0;
    for (std::uint64_t i = 0; i < row && i < heights.size(); ++i) {
      sum += heights[i] > 0 ? heights[i] : avg;
    }
    // With heights 20, 0 and 40 the average is 30, so row 3 starts at 20 + 30 + 40 plus three gaps
    // of 2, which is 96.
    return gap * static_cast<float>(row) + static_cast<float>(sum);
  }
  std::uint64_t row_at(float y) const {
    const float avg = average();
    double top = 0;
    for (std::uint64_t i = 0; i < heights.size(); ++i) {
      const double next = top + (heights[i] > 0 ? heights[i] : avg) + gap;
      // The gap below a row counts as part of it, and an offset equal to next belongs to the
      // following row.
      if (next > y) return i;
      top = next;
    }
    return heights.empty() ? 0 : heights.size() - 1;
  }
};

}  // namespace

int main() {
  using tovu_ui::scroll::RowHeights;
  constexpr std::uint64_t kRows = 100000;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> height(18, 64);
  RowHeights rows;
  rows.row_gap = 2;
  rows.set_count(kRows);
  PlainRows plain;
  plain.heights.assign(kRows, 0);
  for (std::uint64_t i = 0; i < kRows; ++i) {
    if (rng() % 10 == 0) continue;  // some rows never built
    const float h = height(rng);
    rows.set_height(i, h);
    plain.heights[i] = h;
  }

  std::vector<std::uint64_t> queries(256);
  for (auto& q : queries) q = rng() % kRows;
  std::size_t next = 0;
  std::uint64_t sink = 0;
  auto ours = [&] {
    const std::uint64_t q = queries[next++ % queries.size()];
    sink += rows.row_at(rows.offset_of(q) + 1);
  };
  auto reference = [&] {
    const std::uint64_t q = queries[next++ % queries.size()];
    sink += plain.row_at(plain.offset_of(q) + 1);
  };
  const double t_ours = bench::seconds_per_call(ours) * 1e9;
  const double t_ref = bench::seconds_per_call(reference) * 1e9;
  bench::report("offset_of_and_row_at_100000_rows", t_ours, t_ref, "ns/query");
  // Using the sum in the exit code keeps the timed lookups from being optimised away.
  return sink == 42 ? 1 : 0;
}
