/*
 * Checks the progress bar in both its forms: with a value, the fill's width and the accessibility
 * number follow the clamped fraction; without one, a segment sweeps across the track as a function
 * of the clock. The tests build frames on a WidgetScreen and read the fill back as the track's
 * first child. The sweep needs two frames, because its offset depends on a track width that is
 * unknown until the first layout is done.
 */
#include "tovu_ui/widget/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tovu_ui/tests/widget/widget_screen.h"
#include "tovu_ui/widget/continuous_motion.h"

namespace tovu_ui::widget {
namespace {

using namespace testing;  // NOLINT

const frame::Node& fill_of(WidgetScreen& s, const Response& track) {
  return *s.children(track.id).at(0);
}

TEST(Progress, TheDoneFractionIsClampedAndNaNIsEmpty) {
  struct Case {
    float value;
    float percent;
  };
  // NaN needs its own case because it compares false with both limits, so a plain clamp would let
  // it through to the layout.
  const Case cases[] = {
      {0.25f, 25}, {1.7f, 100}, {-0.2f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) {
    WidgetScreen s;
    Response track;
    s.frame(0, [&](Ui& ui) { track = ui.progress(c.value).name("Download").commit(ui); });
    EXPECT_EQ(fill_of(s, track).style->width, layout::Size::percent(c.percent)) << c.value;
    EXPECT_EQ(fill_of(s, track).kind.builtin(), style::WidgetKind::ProgressFill);
    const frame::Node& t = s.node(track.id.value);
    EXPECT_EQ(t.access->role, access::AccessRole::ProgressBar);
    EXPECT_EQ(t.access->name, "Download");
    EXPECT_FALSE(t.style->clip);
    const auto& number = std::get<access::values::Number>(t.access->value);
    EXPECT_EQ(number.value, c.percent / 100) << c.value;
    EXPECT_EQ(number.max, 1);
    EXPECT_EQ(number.step, 0.01f);
  }
}

// An indeterminate bar 200 px wide (or as given), placed where asked.
struct Sweep {
  WidgetScreen s;
  float width = 200;
  float top = 0;
  Response track;
  // The lambda captures this, so a Sweep must stay where it was constructed. Width and top are
  // read at build time, so a test may set them after construction.
  std::function<void(Ui&)> build = [this](Ui& ui) {
    track = ui.progress(std::nullopt)
                .style([this](style::Style st) {
                  return st.with_width(layout::Size::fixed(width))
                      .with_pin(style::Pin{style::Anchor::TopLeft, 0, top});
                })
                .commit(ui);
  };
  std::optional<style::Pin> pin() { return fill_of(s, track).style->pin; }
};

TEST(Progress, TheSegmentSweepsWithTheClock) {
  Sweep b;
  FrameOutput first = b.s.frame(790, b.build);
  EXPECT_EQ(b.pin()->offset_x, 0) << "no width known yet";
  EXPECT_TRUE(first.redraw_now);
  // The offset follows the frame time itself, 800 ms, and not the 10 ms since the bar first
  // appeared.
  FrameOutput out = b.s.frame(800, b.build);
  // 0.8 s is half a period: seg = 60, offset = 260 × 0.5 − 60.
  EXPECT_NEAR(b.pin()->offset_x, 70, 1e-3);
  EXPECT_EQ(b.pin()->anchor, style::Anchor::Left);
  EXPECT_EQ(fill_of(b.s, b.track).style->width, layout::Size::percent(30));
  EXPECT_TRUE(b.s.node(b.track.id.value).style->clip) << "the segment is cut at the ends";
  EXPECT_TRUE(out.redraw_now);
  EXPECT_EQ(b.s.node(b.track.id.value).access->value.index(), 0u) << "no value";
}

TEST(Progress, SweepOffsets) {
  struct Case {
    float width;
    std::optional<float> seconds;
    float offset;
  };
  // The period is 1.6 s, so 2.4 s is half-way again and gives 70. Without a clock the segment
  // rests at 35 % of the width: 70 of 200, 35 of 100.
  const Case cases[] = {
      {200, 0.8f, 70},         {200, 0.0f, -60},        {200, 1.6f, -60}, {200, 2.4f, 70},
      {200, std::nullopt, 70}, {100, std::nullopt, 35}, {0, 0.8f, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(sweep_offset(c.width, c.seconds), c.offset, 1e-3)
        << c.width << " at " << c.seconds.value_or(-1);
  }
  // 260 × 0.99994 − 60 is about 199.98, the last position before the phase wraps and the segment
  // re-enters at −60.
  EXPECT_NEAR(sweep_offset(200, 1.5999f), 200, 0.1) << "leaving on the right";
}

TEST(Progress, NoClockUnderReducedMotionOrOffScreen) {
  {
    Sweep b;
    b.width = 100;
    b.s.state().reduced_motion = true;
    b.s.frame(0, b.build);
    FrameOutput out = b.s.frame(800, b.build);
    EXPECT_NEAR(b.pin()->offset_x, 35, 1e-4) << "at rest at 35 %";
    EXPECT_FALSE(out.redraw_now);
  }
  {
    Sweep b;
    // Sharing just an edge with the window counts as off screen, so the bar takes the resting
    // offset and asks for no redraw.
    b.top = 600;  // touches the bottom edge of the 600 px window
    b.s.frame(0, b.build);
    FrameOutput out = b.s.frame(800, b.build);
    EXPECT_EQ(b.s.rect(b.track.id)->min.y, 600);
    EXPECT_NEAR(b.pin()->offset_x, 70, 1e-4);
    EXPECT_FALSE(out.redraw_now);
    EXPECT_EQ(running_clock(Ui::root(b.s.ctx), b.track.id), std::nullopt);
  }
}

}  // namespace
}  // namespace tovu_ui::widget
