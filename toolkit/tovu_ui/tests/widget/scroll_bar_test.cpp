/*
 * Tests the scroll bars from plain geometry up to whole frames. The first tests pass a hand-made
 * BarMeasure to the functions that place the thumb, drag it and page by the track, which read it
 * in place of a real layout and change a ScrollState. The overlay tests step a screen through
 * chosen times and watch the track's opacity, where a missing track node means a hidden bar. The
 * last test sends real clicks through the same paging path.
 */
#include "tovu_ui/widget/scroll_bar.h"

#include <gtest/gtest.h>

#include "scroll_fixture.h"
#include "tovu_ui/widget/scroll_area.h"

namespace tovu_ui::widget {
namespace {

using namespace testing;  // NOLINT
using scroll::ScrollState;

constexpr Id kArea{100};

// A 400 px vertical bar with an inset of 2, over an area showing 400 of 1 600 px.
BarMeasure tall_bar() {
  // The inset leaves 400 − 2 × 2 = 396 px of room. A quarter of the content is visible, so the
  // thumb is 99 long and can travel 297. At offset 600 of 1200 it has gone half-way: 2 + 148.5 =
  // 150.5.
  BarMeasure b;
  b.thumb_present = true;
  b.thumb = Rect::from_xywh(392, 150.5f, 6, 99);
  b.track_length = 400;
  b.thumb_length = 99;
  b.thickness = 10;
  b.inset = 2;
  b.viewport_length = 400;
  b.shown = true;
  return b;
}

TEST(ScrollBarGeometry, TheThumbShowsTheVisiblePartAndTheOffset) {
  const ThumbPlace t = place_thumb(tall_bar(), 400, 1200, 600, 24);
  EXPECT_EQ(t.length, 99);
  EXPECT_EQ(t.position, 150.5f);
  // Offsets outside the range, as during a pan past the end, keep the thumb on its track: 1500 is
  // treated as 1200 and −50 as 0.
  EXPECT_EQ(place_thumb(tall_bar(), 400, 1200, 1500, 24).position, 2 + 297) << "pinned at the end";
  EXPECT_EQ(place_thumb(tall_bar(), 400, 1200, -50, 24).position, 2);
  EXPECT_EQ(place_thumb(tall_bar(), 400, 0, 0, 24).length, 396) << "nothing to scroll";
  // A 10 px track has 6 px of room, which wins over the minimum length of 24.
  EXPECT_EQ(place_thumb(tall_bar(), 10, 1200, 0, 24).length, 6) << "never longer than the room";
}

TEST(ScrollBarGeometry, AThumbShrinksAsContentGrowsUnderABuiltBar) {
  // Last frame's thumb was 99 long; the content grows to 40 000 px.
  const ThumbPlace t = place_thumb(tall_bar(), 400, 39600, 0, 24);
  EXPECT_EQ(t.length, 24) << "the theme's minimum, not last frame's length";
}

TEST(ScrollBarInput, ADraggedThumbMovesTheOffsetInProportion) {
  ScrollState s;
  s.offset = {0, 600};
  s.max_offset = {0, 1200};
  s.target = Vec2{0, 700};
  Response track;
  track.dragged = true;
  track.drag_delta = {3, 10};
  scroll_bar::drag_thumb(s, tall_bar(), true, track, true);
  // The thumb travels 297 px for 1200 px of content, so 10 px of drag scrolls about 40.4. The
  // pending target is dropped, or easing would pull the offset away from the pointer.
  EXPECT_NEAR(s.offset.y, 600 + 10 * 1200.0f / 297, 1e-3);
  EXPECT_EQ(s.offset.x, 0);
  EXPECT_FALSE(s.target);
  ScrollState not_held = s;
  scroll_bar::drag_thumb(not_held, tall_bar(), true, track, false);
  EXPECT_EQ(not_held.offset, s.offset) << "a drag that began off the thumb";
}

TEST(ScrollBarInput, ATrackClickPagesTowardsItAndAThumbClickDoesNothing) {
  struct Case {
    Vec2 at;
    std::optional<Vec2> want;
  };
  // The thumb covers 150.5 to 249.5. Clicks below and above it move the target by a page of 400 −
  // 40 = 360, from 600 to 960 or 240; a click at 200 falls on the thumb and sets no target.
  const Case cases[] = {
      {{395, 380}, Vec2{0, 960}},
      {{395, 20}, Vec2{0, 240}},
      {{395, 200}, std::nullopt},
  };
  for (const Case& c : cases) {
    ScrollState s;
    s.offset = {0, 600};
    s.max_offset = {0, 1200};
    Response track;
    track.clicked = true;
    scroll_bar::page_by_track(s, tall_bar(), true, track, c.at);
    EXPECT_EQ(s.target, c.want) << c.at.y;
  }
}

// [SECTION] overlay bars

struct OverlayScreen : Screen {
  OverlayScreen() {
    place(kArea, Rect::from_xywh(0, 0, 300, 400), Vec2{300, 1600});
    place(scroll_bar::track_id(kArea, true), Rect::from_xywh(290, 0, 10, 400));
    place(scroll_bar::track_id(kArea, false), Rect::from_xywh(0, 390, 300, 10));
  }
  // Runs a frame at the given time, so each call moves the clock and the calls must come in time
  // order. Empty means the vertical track was not built at all, which differs from an opacity of
  // 0.
  std::optional<float> opacity(int ms, ScrollAxes axes = ScrollAxes::Vertical) {
    frame(ms, [&](ui::Ui& ui) {
      ScrollArea(ui, kArea).axes(axes).bars(BarStyle::Overlay).show([](const ui::Ui&) {});
    });
    const frame::Node* track = node(scroll_bar::track_id(kArea, true));
    if (!track) return std::nullopt;
    return track->style->opacity;
  }
};

TEST(OverlayBars, ShowWhileActiveStayASecondAndFadeOverAFewFrames) {
  OverlayScreen s;
  EXPECT_FALSE(s.opacity(0)) << "hidden on a new area";
  EXPECT_FALSE(s.opacity(16));
  s.wheel({150, 200}, {0, 7}, 20);
  EXPECT_EQ(s.opacity(32), 1.0f);
  // Moves the pointer off the area, since hovering alone would keep the bars shown.
  s.event(input::PointerMoved{{700, 500}}, 40);
  EXPECT_EQ(s.opacity(48), 1.0f) << "the offset moved since the last frame";
  EXPECT_EQ(s.opacity(64), 1.0f);
  // The last activity was at 32 ms, so the one-second stay ends at 1032, 32 ms after this frame.
  // Without that wake-up an idle window would never start the fade.
  const FrameOutput rest = s.frame(1000, [&](ui::Ui& ui) {
    ScrollArea(ui, kArea).bars(BarStyle::Overlay).show([](const ui::Ui&) {});
  });
  ASSERT_TRUE(rest.wake_after);
  EXPECT_EQ(*rest.wake_after, std::chrono::milliseconds(32)) << "the fade starts on time";
  // The fade counts from the first frame after the stay, not from 1032, so it is still full here,
  // part-way at 1175 and over by 1300.
  EXPECT_EQ(s.opacity(1100), 1.0f) << "the fade begins";
  const std::optional<float> fading = s.opacity(1175);
  ASSERT_TRUE(fading);
  EXPECT_GT(*fading, 0);
  EXPECT_LT(*fading, 1);
  EXPECT_FALSE(s.opacity(1300)) << "gone after 150 ms";
}

TEST(OverlayBars, VanishAtOnceUnderReducedMotion) {
  OverlayScreen s;
  s.opacity(0);
  s.wheel({150, 200}, {0, 7}, 20);
  EXPECT_EQ(s.opacity(32), 1.0f);
  s.set_reduced_motion(true);
  s.event(input::PointerMoved{{700, 500}}, 40);
  s.opacity(48);
  // With motion this same frame would still show the bar at full opacity.
  EXPECT_FALSE(s.opacity(1100));
}

TEST(OverlayBars, AHoveringMouseShowsThemAndARestingTouchDoesNot) {
  OverlayScreen s;
  s.opacity(0);
  s.event(input::PointerMoved{{150, 200}}, 10);
  EXPECT_EQ(s.opacity(16), 1.0f);

  OverlayScreen t;
  t.opacity(0);
  t.touch(input::TouchPhase::Started, {150, 200}, 10);
  EXPECT_FALSE(t.opacity(16));
  EXPECT_FALSE(t.opacity(32));
}

TEST(OverlayBars, AHorizontalBarHasItsVariant) {
  OverlayScreen s;
  // Wider content gives the area a horizontal range of 600 as well, so both bars have something to
  // scroll.
  s.place(kArea, Rect::from_xywh(0, 0, 300, 400), Vec2{900, 1600});
  s.opacity(0, ScrollAxes::Both);
  s.event(input::PointerMoved{{150, 200}}, 10);
  s.opacity(16, ScrollAxes::Both);
  const frame::Node* h = s.node(scroll_bar::track_id(kArea, false));
  const frame::Node* v = s.node(scroll_bar::track_id(kArea, true));
  ASSERT_TRUE(h && v);
  EXPECT_EQ(h->variant, style::Variant("horizontal"));
  EXPECT_FALSE(v->variant);
  // Both bars shown: each track leaves the corner to the other.
  EXPECT_EQ(v->style->height, layout::Size::fixed(390));
  EXPECT_EQ(h->style->width, layout::Size::fixed(290));
}

TEST(ClassicBars, ATrackClickPagesTheAreaThroughTheFrame) {
  Screen s;
  s.place(kArea, Rect::from_xywh(0, 0, 300, 400), Vec2{300, 1600});
  s.place(scroll_bar::track_id(kArea, true), Rect::from_xywh(290, 0, 10, 400));
  s.place(scroll_bar::thumb_id(kArea, true), Rect::from_xywh(292, 2, 6, 99));
  auto build = [&](int ms) {
    s.frame(ms, [](ui::Ui& ui) { ScrollArea(ui, kArea).show([](const ui::Ui&) {}); });
  };
  build(0);
  build(16);
  // The thumb ends at 101, so 300 is on the track below it and pages from 0 to 360.
  s.click({295, 300}, 20);
  build(32);
  EXPECT_EQ(s.scroll_state(kArea).target, (Vec2{0, 360}));
  // The thumb's rectangle is placed by hand and stays at the top while the offset eases, so 50
  // still hits it.
  s.click({295, 50}, 40);  // on the thumb
  build(48);
  EXPECT_EQ(s.scroll_state(kArea).target, (Vec2{0, 360}));
}

}  // namespace
}  // namespace tovu_ui::widget
