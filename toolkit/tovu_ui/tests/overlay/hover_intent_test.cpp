/*
 * Drives HoverIntent through timed hover calls and checks which id it reports as open. Each call
 * passes whether the pointer is over the target, the target's id, the time and the pointer
 * position; the state carried between calls decides whether a rest is running, finished, skipped
 * or blocked by a press. Times are plain arguments, so no test waits.
 */
#include "tovu_ui/overlay/hover_intent.h"

#include <gtest/gtest.h>

namespace tovu_ui::overlay {
namespace {

using std::chrono::milliseconds;
const Id kA{1}, kB{2};

TEST(HoverIntent, OpensAfterResting) {
  HoverIntent h;
  EXPECT_EQ(h.hover(true, kA, milliseconds(0), {10, 10}), std::nullopt);
  EXPECT_EQ(h.wake_at(), milliseconds(600));
  // The pointer has moved by (3, 2), about 3.6 pixels, which is within the limit, so the rest
  // begun at 0 still ends at 600.
  EXPECT_EQ(h.hover(true, kA, milliseconds(599), {13, 12}), std::nullopt);
  EXPECT_EQ(h.hover(true, kA, milliseconds(600), {13, 12}), kA);
  EXPECT_EQ(h.wake_at(), std::nullopt);
  EXPECT_EQ(h.hover(true, kA, milliseconds(2000), {40, 40}), kA);  // open: moving is fine
}

TEST(HoverIntent, MovingMoreThanFourPixelsRestarts) {
  HoverIntent h;
  h.hover(true, kA, milliseconds(0), {10, 10});
  // Five pixels is too far, so the rest starts over at 500 and ends at 1100.
  EXPECT_EQ(h.hover(true, kA, milliseconds(500), {15, 10}), std::nullopt);
  EXPECT_EQ(h.hover(true, kA, milliseconds(700), {15, 10}), std::nullopt);
  EXPECT_EQ(h.hover(true, kA, milliseconds(1100), {15, 10}), kA);

  HoverIntent no_check;
  no_check.rest_check = false;
  no_check.hover(true, kA, milliseconds(0), {10, 10});
  EXPECT_EQ(no_check.hover(true, kA, milliseconds(600), {90, 10}), kA);
}

TEST(HoverIntent, WarmWindowOpensTheNextAtOnce) {
  HoverIntent h;
  h.hover(true, kA, milliseconds(0), {0, 0});
  h.hover(true, kA, milliseconds(600), {0, 0});
  EXPECT_EQ(h.hover(false, kA, milliseconds(700), {50, 0}), std::nullopt);
  // Only 299 ms after leaving, so the other id opens with no rest. Below, 1000 to 1300 is 300 ms,
  // which is already too late.
  EXPECT_EQ(h.hover(true, kB, milliseconds(999), {60, 0}), kB);
  // Past the window the rest time applies again.
  EXPECT_EQ(h.hover(false, kB, milliseconds(1000), {0, 0}), std::nullopt);
  EXPECT_EQ(h.hover(true, kA, milliseconds(1300), {0, 0}), std::nullopt);
}

TEST(HoverIntent, AfterAPressNoReopeningUntilLeft) {
  HoverIntent h;
  h.hover(true, kA, milliseconds(0), {0, 0});
  h.hover(true, kA, milliseconds(600), {0, 0});
  h.press();
  EXPECT_EQ(h.open, std::nullopt);
  // The pointer never left, so even 4.4 s of stillness opens nothing until a call with false
  // arrives.
  EXPECT_EQ(h.hover(true, kA, milliseconds(700), {0, 0}), std::nullopt);
  EXPECT_EQ(h.hover(true, kA, milliseconds(5000), {0, 0}), std::nullopt);
  h.hover(false, kA, milliseconds(5100), {0, 0});
  h.hover(true, kA, milliseconds(5200), {0, 0});
  EXPECT_EQ(h.hover(true, kA, milliseconds(5800), {0, 0}), kA);
}

TEST(HoverIntent, OverflowingTimesStop) {
  HoverIntent h;
  const Duration last = Duration::max();
  h.hover(true, kA, last, {0, 0});
  // hover accepts the time; adding the rest to it in wake_at is what overflows and aborts.
  EXPECT_DEATH((void)h.wake_at(), "overflow when adding durations");
}

}  // namespace
}  // namespace tovu_ui::overlay
