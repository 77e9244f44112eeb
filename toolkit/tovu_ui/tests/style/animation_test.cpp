/*
 * Checks how an AnimatedValue moves between numbers: at_rest sets a starting value, retarget
 * begins a run at a given time, and value_at and is_finished are then asked about chosen instants.
 * Linear easing makes the share of the distance equal the share of the time, so the expected
 * values can be worked out by hand.
 */
#include "tovu_ui/style/animation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovu_ui::animation {
namespace {

using std::chrono::milliseconds;

Transition linear(int ms, int delay_ms = 0) {
  return {milliseconds(ms), milliseconds(delay_ms), Easing::linear()};
}

TEST(AnimatedValue, MovesAlongItsTransition) {
  struct Sample {
    int at_ms;
    float value;
    bool finished;
  };
  struct Case {
    const char* what;
    Transition transition;
    std::vector<Sample> samples;
  };
  // With the delay, movement runs from 1100 to 1300, so 1200 is half-way: 5 + 0.5 * 5 = 7.5. The
  // sample at 900 follows later ones on purpose: a time before the start reads as the starting
  // value.
  const Case cases[] = {
      {"no delay",
       linear(200),
       {{1000, 5, false}, {1100, 7.5f, false}, {1200, 10, true}, {900, 5, false}}},
      {"0.1 s delay", linear(200, 100), {{1050, 5, false}, {1200, 7.5f, false}, {1300, 10, true}}},
      {"zero duration", linear(0), {{1000, 10, true}}},
  };
  for (const Case& c : cases) {
    AnimatedValue v = AnimatedValue::at_rest(5, c.transition);
    v.retarget(milliseconds(1000), c.transition, 10);
    for (const Sample& s : c.samples) {
      EXPECT_FLOAT_EQ(v.value_at(milliseconds(s.at_ms)), s.value) << c.what << " at " << s.at_ms;
      EXPECT_EQ(v.is_finished(milliseconds(s.at_ms)), s.finished) << c.what << " at " << s.at_ms;
    }
  }
}

TEST(AnimatedValue, RetargetStartsFromWhereItIs) {
  AnimatedValue v = AnimatedValue::at_rest(5, linear(200));
  v.retarget(milliseconds(1000), linear(200), 10);

  AnimatedValue same = v;
  same.retarget(milliseconds(1100), linear(900), 10);
  EXPECT_EQ(same.start, v.start) << "the same target changes nothing";
  EXPECT_EQ(same.duration, v.duration);

  v.retarget(milliseconds(1100), linear(200), 0);
  EXPECT_FLOAT_EQ(v.value_at(milliseconds(1100)), 7.5f);
  EXPECT_FLOAT_EQ(v.value_at(milliseconds(1200)), 3.75f) << "a full new duration";
  EXPECT_FLOAT_EQ(v.value_at(milliseconds(1300)), 0);
}

TEST(AnimatedValue, NonFiniteTargetLeavesTheValueAtRest) {
  for (float bad : {NAN, INFINITY, -INFINITY}) {
    AnimatedValue v = AnimatedValue::at_rest(5, linear(200));
    // NaN is unequal even to itself, so a check for an unchanged target cannot catch it; repeated
    // frames show that no run ever starts.
    for (int frame = 0; frame < 3; ++frame) {
      v.retarget(milliseconds(1000 + 16 * frame), linear(200), bad);
      EXPECT_TRUE(v.is_finished(milliseconds(1000 + 16 * frame))) << bad;
      EXPECT_EQ(v.value_at(milliseconds(1000 + 16 * frame)), 5) << bad;
    }
  }
}

}  // namespace
}  // namespace tovu_ui::animation
