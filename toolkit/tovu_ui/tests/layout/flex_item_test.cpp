/*
 * Checks distribute, which splits a length among a run of flex items and writes the outcome into
 * their size fields. The table covers growing by weight, shrinking by room above the minimum, and
 * clamping at either bound; a second test passes an empty run. Sizes are set by hand, so no tree
 * or layout pass is involved.
 */
#include "tovu_ui/layout/compute/flex_item.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tovu_ui::layout {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Only the basis, bounds, weight and shrinkability vary between cases. An infinite max stands for
// no upper bound.
FlexItem item(float basis, float min, float max, float weight, bool shrinkable) {
  return {0, basis, min, max, weight, -1, shrinkable, false};
}

TEST(FlexDistribute, Cases) {
  struct Case {
    const char* name;
    std::vector<FlexItem> items;
    float space;
    std::vector<float> want;
  };
  // In the shrink case the bases exceed 120 by 80 and the rooms above the minimums are 80 and 20,
  // so the items give up 64 and 16 and end at 36 and 84. In the case with a basis below its
  // minimum, the first item counts as 40 with no room, so the second drops from 100 to 20.
  const Case cases[] = {
      {"weights 1 and 3", {item(0, 0, kInf, 1, true), item(0, 0, kInf, 3, true)}, 100, {25, 75}},
      {"a maximum freezes one, the other takes the rest",
       {item(0, 0, 10, 1, true), item(0, 0, kInf, 1, true)},
       100,
       {10, 90}},
      {"shrink by room above the minimum",
       {item(100, 20, kInf, 0, true), item(100, 80, kInf, 0, true)},
       120,
       {36, 84}},
      {"not shrinkable keeps its basis", {item(200, 0, kInf, 0, false)}, 150, {200}},
      {"space equal to the bases",
       {item(30, 0, 50, 1, true), item(70, 0, kInf, 2, true)},
       100,
       {30, 70}},
      {"no weight keeps the bases",
       {item(30, 0, kInf, 0, true), item(20, 0, kInf, 0, true)},
       500,
       {30, 20}},
      {"basis above its maximum starts frozen at it",
       {item(80, 0, 50, 1, true), item(0, 0, kInf, 1, true)},
       200,
       {50, 150}},
      {"basis below its minimum holds up when shrinking",
       {item(10, 40, kInf, 0, true), item(100, 0, kInf, 0, true)},
       60,
       {40, 20}},
      {"shrinking stops at the minimums", {item(100, 90, kInf, 0, true)}, 10, {90}},
  };
  for (const Case& c : cases) {
    // distribute writes into the items, and the table is const, so it works on a copy.
    std::vector<FlexItem> items = c.items;
    distribute(items, c.space);
    // A fatal assertion, because the loop below indexes want by the item count.
    ASSERT_EQ(items.size(), c.want.size()) << c.name;
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_NEAR(items[i].size, c.want[i], 1e-4f) << c.name << " item " << i;
    }
  }
}

TEST(FlexDistribute, EmptyRunChangesNothing) {
  std::vector<FlexItem> none;
  distribute(none, 100);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace tovu_ui::layout
