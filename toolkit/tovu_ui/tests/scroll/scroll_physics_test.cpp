/*
 * Checks the scroll arithmetic by calling step, step_axis and pan_axis with made-up clock values,
 * so no result depends on real time. A ScrollState carries offset, velocity, target and the time
 * of its last step from call to call, so the tests of movement over time begin with a step that
 * only sets the clock.
 */
#include "tovu_ui/scroll/scroll_physics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovu_ui::scroll {
namespace {

using std::chrono::milliseconds;

Duration at(double seconds) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

TEST(ScrollStep, FirstStepHasNoTimeSoOnlyReducedMotionJumps) {
  for (bool reduced : {false, true}) {
    ScrollState s;
    s.max_offset = {0, 500};
    s.target = Vec2{0, 100};
    const StepResult r = step(s, at(5), false, reduced);
    EXPECT_EQ(s.offset.y, reduced ? 100 : 0);
    EXPECT_EQ(r.moved, reduced);
    EXPECT_EQ(r.active, !reduced);
    EXPECT_EQ(s.target.has_value(), !reduced);
  }
}

TEST(ScrollStep, LongPausesAreCappedAndBackwardTimeStandsStill) {
  ScrollState s;
  s.max_offset = {0, 1000};
  s.velocity = {0, 100};
  step(s, at(1), false, false);
  step(s, at(2), false, false);  // a second later: one 0.1 s step
  // Uncapped, 100 px/s over the full second would give 100 px; the 0.1 s cap gives 10.
  EXPECT_NEAR(s.offset.y, 10, 1e-4);
  const Vec2 before = s.offset;
  EXPECT_FALSE(step(s, at(1.5), false, false).moved);
  EXPECT_EQ(s.offset, before);
}

TEST(ScrollStep, TargetIsReachedExactly) {
  ScrollState s;
  s.max_offset = {0, 1000};
  s.target = Vec2{0, 100};
  step(s, at(0), false, false);
  int frames = 0;
  for (; s.target && frames < 200; ++frames) step(s, at((frames + 1) / 60.0), false, false);
  EXPECT_GT(frames, 5);
  EXPECT_LT(frames, 60);
  EXPECT_EQ(s.offset.y, 100);
  EXPECT_FALSE(step(s, at(10), false, false).active);
}

TEST(ScrollStep, FlingDecaysFivePercentPerFrameAndStops) {
  ScrollState s;
  s.max_offset = {0, 100000};
  s.offset = {0, 10};
  s.velocity = {0, 1000};
  step(s, at(0), false, false);
  float expected = 1000;
  int frames = 0;
  while (s.velocity.y != 0 && frames < 1000) {
    ++frames;
    step(s, at(frames / 60.0), false, false);
    expected *= 0.95f;
    if (s.velocity.y != 0) {
      EXPECT_NEAR(s.velocity.y, expected, expected * 1e-4f);
    }
  }
  // 1000 * 0.95^76 is about 20.3 and one more frame gives 19.3, so the fling stops on frame 77,
  // the first whose speed falls below 20.
  EXPECT_LT(expected, 20);
  EXPECT_GE(expected / 0.95f, 20);  // the frame before stopping still ran
}

TEST(ScrollStep, CoastPastTheEndSpringsBackAndSettlesExactly) {
  ScrollState s;
  s.max_offset = {0, 100};
  s.offset = {0, 95};
  s.velocity = {0, 600};
  step(s, at(0), false, false);
  step(s, at(1 / 60.0), false, false);
  // 10 px of movement: 5 inside, 5 past the end at half strength.
  EXPECT_NEAR(s.offset.y, 102.5f, 1e-4);
  int frames = 1;
  while (frames < 600 && step(s, at(++frames / 60.0), false, false).active) {
  }
  EXPECT_LT(frames, 600);
  EXPECT_EQ(s.offset.y, 100);
  EXPECT_EQ(s.velocity.y, 0);
}

TEST(ScrollStep, ReducedMotionReturnsAnOverscrollAtOnce) {
  EXPECT_EQ(step_axis(true, -30, 200, 100, 0.016f).offset, 0);
  EXPECT_EQ(step_axis(true, 130, 0, 100, 0.016f).offset, 100);
}

TEST(ScrollStep, DraggingLeavesVelocityAndOverscroll) {
  ScrollState s;
  s.max_offset = {0, 100};
  s.offset = {0, -20};
  s.velocity = {0, 300};
  step(s, at(0), true, false);
  // Holding the drag suspends both the coast and the spring, yet the step still reports active
  // although nothing moved.
  const StepResult r = step(s, at(0.05), true, false);
  EXPECT_EQ(s.offset.y, -20);
  EXPECT_EQ(s.velocity.y, 300);
  EXPECT_FALSE(r.moved);
  EXPECT_TRUE(r.active);
}

TEST(ScrollPan, HalfStrengthPastTheEnds) {
  struct Case {
    float offset, delta, want;
  };
  // {90, 30} spends 10 px reaching the end and 20 at half strength, giving 110. Coming back costs
  // the same: from -15, the first 30 px of a 50 px pan only undo the overscroll and the other 20
  // count in full.
  const Case cases[] = {
      {0, -30, -15},  {-15, 50, 20},   {50, 20, 70}, {90, 30, 110},
      {110, 10, 115}, {110, -20, 100}, {-15, 30, 0}, {0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(pan_axis(c.offset, c.delta, 100), c.want) << c.offset << " + " << c.delta;
  }
}

TEST(ScrollPan, ABadRangeStops) {
  EXPECT_DEATH(pan_axis(0, 10, -1), "maximum offset");
  // NaN compares false with everything, so a plain "max < 0" test would let it through; the range
  // check has to reject it too.
  EXPECT_DEATH(step_axis(false, 0, 10, std::nanf(""), 0.1f), "maximum offset");
}

}  // namespace
}  // namespace tovu_ui::scroll
