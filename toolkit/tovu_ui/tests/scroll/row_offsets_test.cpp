/*
 * Tests the arithmetic that turns row numbers into scroll offsets and back, for rows of one fixed
 * height and for rows measured one by one. Unmeasured rows are estimated from the average of the
 * measured ones, so a single measurement can move many offsets. The last tests cover the plan
 * built on those offsets, which replaces rows outside the view with spacers while keeping a pinned
 * row built.
 */
#include <gtest/gtest.h>

#include <random>

#include "tovu_ui/scroll/row_heights.h"
#include "tovu_ui/scroll/row_plan.h"

namespace tovu_ui::scroll {
namespace {

TEST(FixedRows, OffsetsAndRows) {
  EXPECT_EQ(FixedRows(0, 20, 4).row_at(50), 0u);
  const FixedRows rows(10, 20, 4);
  struct Case {
    float offset;
    std::uint64_t row;
  };
  // A row owns the gap below it, so the pitch is 24: 50 / 24 gives row 2, and 23.9, inside the
  // first gap, is still row 0. Negative and NaN offsets give the first row, offsets past the end
  // the last.
  const Case cases[] = {{50, 2},   {0, 0},  {23.9f, 0}, {24, 1}, {-5, 0}, {std::nanf(""), 0},
                        {1e9f, 9}, {239, 9}};
  for (const Case& c : cases) EXPECT_EQ(rows.row_at(c.offset), c.row) << c.offset;
  EXPECT_EQ(rows.offset_of(3), 72);
  EXPECT_EQ(rows.offset_of(10), 240);
  // A pitch of zero must not be divided by; the answer is row 0.
  EXPECT_EQ(FixedRows(5, 0, 0).row_at(10), 0u);
}

TEST(RowHeights, UnmeasuredRowsCountAtTheAverage) {
  RowHeights h;
  h.set_count(10);
  // Before any measurement a row counts as 24 high.
  EXPECT_EQ(h.offset_of(10), 240);
  EXPECT_EQ(h.height_of(3), 24);
  h.set_height(0, 40);
  EXPECT_EQ(h.height_of(5), 40);
  EXPECT_EQ(h.offset_of(10), 400);
  h.set_height(4, 20);
  // The average of 40 and 20 is 30, which stands in for rows 1 to 3.
  EXPECT_EQ(h.offset_of(4), 40 + 3 * 30);
  h.set_height(4, 30);  // measured again
  EXPECT_EQ(h.known_count, 2u);
  // The new height replaces the old one: the average becomes (40 + 30) / 2 = 35 and the count of
  // known rows stays at 2.
  EXPECT_EQ(h.offset_of(5), 40 + 3 * 35 + 30);
  EXPECT_TRUE(h.is_known(4));
  EXPECT_FALSE(h.is_known(3));
  EXPECT_FALSE(h.is_known(99));
}

TEST(RowHeights, SetCountKeepsOrDropsMeasurements) {
  RowHeights h;
  h.row_gap = 2;
  h.set_count(6);
  h.set_height(1, 10);
  h.set_height(5, 50);
  h.set_count(6);
  EXPECT_EQ(h.known_count, 2u);
  h.set_count(4);
  h.set_count(6);
  EXPECT_EQ(h.known_count, 1u);
  EXPECT_FALSE(h.is_known(5));
  // Shrinking to 4 dropped the 50 from the average as well, leaving 10; had it stayed, the average
  // would be 30. The gap after the last row is included.
  EXPECT_EQ(h.offset_of(6), 6 * 10 + 6 * 2);
}

TEST(RowHeights, RowAtFindsTheRowHoldingAnOffset) {
  RowHeights h;
  EXPECT_EQ(h.row_at(100), 0u);
  h.set_count(5);
  for (int i = 0; i < 5; ++i) h.set_height(i, 10.0f * (i + 1));  // tops 0, 10, 30, 60, 100
  // An offset equal to a row's top belongs to that row, so 60 gives row 3 and 59 still row 2.
  const std::pair<float, std::uint64_t> cases[] = {{-1, 0}, {0, 0},  {9.9f, 0}, {10, 1},
                                                   {59, 2}, {60, 3}, {1000, 4}};
  for (auto [y, row] : cases) EXPECT_EQ(h.row_at(y), row) << y;
}

// The Fenwick trees against plainly summing every row above.
TEST(RowHeights, AgreesWithPlainSums) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> height(4, 80);
  for (int round = 0; round < 20; ++round) {
    RowHeights h;
    h.row_gap = static_cast<float>(rng() % 5);
    const std::uint64_t n = 1 + rng() % 400;
    h.set_count(n);
    for (std::uint64_t i = 0; i < n; ++i) {
      if (rng() % 3) h.set_height(i, height(rng));
    }
    // Growing after measuring adds 17 unmeasured rows to sums that are already filled.
    if (round % 4 == 0) h.set_count(n + 17);
    const float avg = h.average();
    double top = 0;
    // Runs one past the last row to check the total height too. Here top holds only the rows above
    // i, since row i is added after the comparison.
    for (std::uint64_t i = 0; i <= h.count(); ++i) {
      const float want = h.row_gap * static_cast<float>(i) + static_cast<float>(top);
      ASSERT_NEAR(h.offset_of(i), want, 1e-3f * (1 + want)) << "row " << i;
      if (i < h.count()) {
        top += h.rows[i] ? *h.rows[i] : avg;
        // Taking the gap off the next row's offset gives this row's bottom edge, so mid is its
        // centre, well away from rounding at the edges.
        const float mid = (h.offset_of(i) + h.offset_of(i + 1) - h.row_gap) * 0.5f;
        ASSERT_EQ(h.row_at(mid), i);
      }
    }
  }
}

TEST(RowPlan, Cases) {
  const FixedRows rows(100, 20, 0);
  struct Case {
    const char* name;
    RowRange visible;
    std::optional<std::uint64_t> pinned;
    std::vector<RowRange> runs;
    std::vector<std::optional<float>> spacers;
    float trailing;
  };
  // Ranges exclude their end and the 100 rows take 2000 in all. With row 3 pinned, the spacers are
  // 3 * 20 = 60 and (10 - 4) * 20 = 120, and rows 20 to 99 leave 1600. A run starting at row 0 has
  // no spacer, rather than one of zero height.
  const Case cases[] = {
      {"pinned before", {10, 20}, 3, {{3, 4}, {10, 20}}, {60.0f, 120.0f}, 1600},
      {"pinned after", {10, 20}, 50, {{10, 20}, {50, 51}}, {200.0f, 600.0f}, 980},
      {"pinned inside", {10, 20}, 12, {{10, 20}}, {200.0f}, 1600},
      {"pinned past the count", {10, 20}, 100, {{10, 20}}, {200.0f}, 1600},
      {"pinned just before joins", {10, 20}, 9, {{9, 20}}, {180.0f}, 1600},
      {"pinned at the end joins", {10, 20}, 20, {{10, 21}}, {200.0f}, 1580},
      {"from the top", {0, 5}, std::nullopt, {{0, 5}}, {std::nullopt}, 1900},
      {"to the end", {90, 100}, std::nullopt, {{90, 100}}, {1800.0f}, 0},
      {"nothing visible", {5, 5}, std::nullopt, {}, {}, 2000},
  };
  for (const Case& c : cases) {
    const RowPlan plan = plan_rows(rows, c.visible, c.pinned);
    // Must stop on a mismatch, because the loop indexes both lists by the expected size.
    ASSERT_EQ(plan.runs.size(), c.runs.size()) << c.name;
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      EXPECT_EQ(plan.runs[i].rows, c.runs[i]) << c.name;
      EXPECT_EQ(plan.runs[i].spacer_before, c.spacers[i]) << c.name;
    }
    EXPECT_EQ(plan.trailing, c.trailing) << c.name;
  }
  EXPECT_EQ(plan_rows(rows, {10, 12}, 3).built_rows(), (std::vector<std::uint64_t>{3, 10, 11}));
}

TEST(RowPlan, SpacersLeaveRoomForTheGapsAroundThem) {
  const FixedRows rows(10, 20, 4);
  const RowPlan plan = plan_rows(rows, {4, 6}, std::nullopt);
  // Rows 0..3 take 4 * 24 = 96 with the gap after them; the spacer plus its gap does too.
  EXPECT_EQ(plan.runs[0].spacer_before, 92.0f);
  // Rows 6 to 9 span 144 to 240, less one gap.
  EXPECT_EQ(plan.trailing, 240 - 144 - 4);
  RowHeights none;
  none.row_gap = 4;
  // With no rows the result is 0, not minus one gap.
  EXPECT_EQ(plan_rows(none, {0, 0}, std::nullopt).trailing, 0);
}

}  // namespace
}  // namespace tovu_ui::scroll
