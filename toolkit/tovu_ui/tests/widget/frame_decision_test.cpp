/*
 * Checks that a decision made under an id runs once in a frame and is replayed to later calls and
 * repeated passes, and that deciding inside a memory closure stops the program.
 */
#include "tovu_ui/widget/frame_decision.h"

#include <gtest/gtest.h>

#include "tovu_ui/tests/widget/widget_screen.h"

namespace tovu_ui::widget {
namespace {

using namespace testing;  // NOLINT

TEST(DecideOncePerFrame, TheFirstPassDecidesAndTheRepeatReplays) {
  WidgetScreen s;
  const Id first{0x51}, second{0x52};
  int runs = 0;
  int next = 10;
  std::vector<int> seen;
  bool discard = true;
  auto build = [&](Ui& ui) {
    auto decide = [&] {
      ++runs;
      return next++;
    };
    seen.push_back(decide_once_per_frame<int>(ui, first, decide));
    seen.push_back(decide_once_per_frame<int>(ui, first, decide));  // same pass: a replay
    seen.push_back(decide_once_per_frame<int>(ui, second, decide));
    // The exchange yields true only once, so the first frame is built twice and the next one once.
    if (std::exchange(discard, false)) ui.request_discard();
  };
  EXPECT_EQ(s.frame(0, build).passes, 2);
  EXPECT_EQ(runs, 2) << "once per id, in the first pass only";
  // The first pass decides 10 for the first id, replays it, then decides 11 for the second; the
  // repeated pass adds the same three values without running the closure.
  EXPECT_EQ(seen, (std::vector<int>{10, 10, 11, 10, 10, 11}));

  seen.clear();
  s.frame(16, build);
  EXPECT_EQ(runs, 4);
  EXPECT_EQ(seen, (std::vector<int>{12, 12, 13})) << "the next frame decides anew";
}

TEST(DecideOncePerFrameDeathTest, InsideAMemoryClosureItStops) {
  WidgetScreen s;
  // The statement runs in a child process, so the stop does not end the test run.
  EXPECT_DEATH(s.frame(0,
                       [](Ui& ui) {
                         ui.memory<int>(Id{1}, [&](int&) {
                           return decide_once_per_frame<bool>(ui, Id{2}, [] { return true; });
                         });
                       }),
               "used inside the closure given to Ui::memory");
}

}  // namespace
}  // namespace tovu_ui::widget
