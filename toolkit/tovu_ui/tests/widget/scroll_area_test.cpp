/*
 * Tests scrolling at two levels. The first tests call update_state directly on a ScrollState with
 * hand-made input, so wheel, touch, repeated passes and spring-back can be checked without a
 * frame. The rest drive whole frames through a Screen with placed rectangles and read the state
 * back from memory by the area's id. Those tests build at least one frame before sending input or
 * a request, so that the area and its content have a layout to work from. Tests that want the
 * final offset in a single frame turn on reduced motion.
 */
#include "tovu_ui/widget/scroll_area.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scroll_fixture.h"

namespace tovu_ui::widget {
namespace {

using namespace testing;  // NOLINT
using scroll::ScrollState;
using std::chrono::milliseconds;

constexpr Id kArea{100};

// [SECTION] the state update

struct UpdateCase {
  // offset and target are the state before the update and the want fields the state after it. An
  // empty target means that nothing is left to ease.
  const char* name;
  ScrollAxes axes;
  Vec2 delta;
  Vec2 offset;
  std::optional<Vec2> target;
  Vec2 want_offset;
  std::optional<Vec2> want_target;
};

TEST(ScrollAreaState, WheelLinesEaseToATargetAndPixelsApplyAtOnce) {
  const Vec2 limit{400, 1200};
  // Deltas of 40 and 120 count as wheel lines and move the target; other amounts are pixels and
  // move the offset. One odd axis makes the whole delta pixels, as {40, 13} shows. A notch adds to
  // the pending target and not to the offset, so 80 + 40 gives 120 although the offset is still
  // 10, and 1190 + 120 is cut to the limit of 1200.
  const UpdateCase cases[] = {
      {"a notch aims 40 further", ScrollAxes::Vertical, {0, 40}, {0, 0}, {}, {0, 0}, Vec2{0, 40}},
      {"trackpad pixels", ScrollAxes::Vertical, {0, 7.5f}, {0, 0}, {}, {0, 7.5f}, {}},
      {"lines on x, pixels on y", ScrollAxes::Both, {40, 13}, {0, 0}, {}, {40, 13}, {}},
      {"a notch adds to the pending target",
       ScrollAxes::Vertical,
       {0, 40},
       {0, 10},
       Vec2{0, 80},
       {0, 10},
       Vec2{0, 120}},
      {"the target stops at the end",
       ScrollAxes::Vertical,
       {0, 120},
       {0, 1150},
       Vec2{0, 1190},
       {0, 1150},
       Vec2{0, 1200}},
      {"a vertical area ignores x", ScrollAxes::Vertical, {40, 0}, {0, 0}, {}, {0, 0}, {}},
      {"pixels clamp at the start", ScrollAxes::Vertical, {0, -7.5f}, {0, 5}, {}, {0, 0}, {}},
      {"a horizontal area ignores y", ScrollAxes::Horizontal, {0, 40}, {0, 0}, {}, {0, 0}, {}},
  };
  for (const UpdateCase& c : cases) {
    ScrollState s;
    s.offset = c.offset;
    s.target = c.target;
    s.last_step = milliseconds(100);  // no time passes: the step eases nothing
    scroll_area::StateInput in{limit, true, c.axes, true, milliseconds(100), false};
    scroll_area::ScrollFacts facts;
    facts.area.scroll_delta = c.delta;
    scroll_area::update_state(s, in, facts, BarLayout{});
    EXPECT_EQ(s.offset, c.want_offset) << c.name;
    EXPECT_EQ(s.target, c.want_target) << c.name;
    EXPECT_EQ(s.velocity, (Vec2{0, 0})) << c.name;
  }
}

TEST(ScrollAreaState, TouchPansHalfPastTheEndsAndFlingsFromFiftyPixelsPerSecond) {
  scroll_area::StateInput in{{0, 1200}, true, ScrollAxes::Vertical, true, milliseconds(100), false};
  ScrollState s;
  s.last_step = milliseconds(100);
  s.target = Vec2{0, 300};
  scroll_area::ScrollFacts held;
  held.touch_held = true;
  // The offset is already at 0, so the 20 px pan towards the start is halved to −10. A wheel would
  // be clamped at 0 here; a held touch may go past the end.
  held.area.scroll_delta = {30, -20};
  scroll_area::update_state(s, in, held, BarLayout{});
  EXPECT_EQ(s.offset, (Vec2{0, -10})) << "x ignored, y at half strength past the start";
  EXPECT_FALSE(s.target) << "a pan drops the target";

  for (float speed : {49.0f, 50.0f}) {
    ScrollState r;
    r.offset = {0, 500};
    // The last step is also at 100 ms, so no time passes and the fling speed can be compared
    // before friction changes it.
    r.last_step = milliseconds(100);
    scroll_area::ScrollFacts released;
    released.touch_released = true;
    // The offset moves against the finger, so a pointer speed of −50 becomes a velocity of +50.
    // The threshold is inclusive: 49 stops dead and 50 flings. The 80 on x is dropped because the
    // area is vertical.
    released.pointer_velocity = {80, -speed};
    scroll_area::update_state(r, in, released, BarLayout{});
    EXPECT_EQ(r.velocity, (speed < 50 ? Vec2{0, 0} : Vec2{0, speed})) << speed;
  }
}

TEST(ScrollAreaState, ARepeatedPassOnlyRefreshesTheMaximum) {
  ScrollState s;
  s.offset = {0, 100};
  // The false after the axes marks a pass that repeats the frame. Its input was already taken by
  // the first pass, so applying the 40 again would scroll twice; the new limit of 900 is still
  // stored.
  scroll_area::StateInput in{{0, 900}, true, ScrollAxes::Vertical, false, milliseconds(50), false};
  scroll_area::ScrollFacts facts;
  facts.area.scroll_delta = {0, 40};
  scroll_area::update_state(s, in, facts, BarLayout{});
  EXPECT_EQ(s.offset, (Vec2{0, 100}));
  EXPECT_FALSE(s.target);
  EXPECT_EQ(s.max_offset, (Vec2{0, 900}));
  EXPECT_FALSE(s.last_step) << "no physics step";
}

TEST(ScrollAreaState, ShrunkContentSpringsBackAndJumpsUnderReducedMotion) {
  for (bool reduced : {false, true}) {
    ScrollState s;
    // The offset sits at the old end, 600 px past the new limit, as when content is removed while
    // the area is scrolled down.
    s.offset = {0, 1200};
    s.max_offset = {0, 1200};
    s.last_step = milliseconds(0);
    scroll_area::StateInput in{{0, 600},         true,   ScrollAxes::Vertical, true,
                               milliseconds(16), reduced};
    float previous = s.offset.y;
    // The 59 steps run to 944 ms. The offset may never grow on the way, and it must end exactly on
    // 600 with no velocity, so the spring has to settle fully and not just come close.
    for (int frame = 1; frame < 60; ++frame) {
      in.now = milliseconds(16 * frame);
      scroll_area::update_state(s, in, {}, BarLayout{});
      EXPECT_LE(s.offset.y, previous);
      previous = s.offset.y;
      if (reduced) {
        EXPECT_EQ(s.offset.y, 600) << "at once";
      }
    }
    EXPECT_EQ(s.offset.y, 600);
    EXPECT_EQ(s.velocity, (Vec2{0, 0}));
  }
}

// [SECTION] frames

struct AreaScreen : Screen {
  // 1600 px of content in a 400 px viewport gives a vertical range of 1200.
  AreaScreen() { place(kArea, Rect::from_xywh(0, 0, 300, 400), Vec2{300, 1600}); }
  ScrollAxes axes = ScrollAxes::Vertical;
  BarStyle bars = BarStyle::Classic;
  bool focusable = true;
  std::function<void(const ui::Ui&)> content = [](const ui::Ui&) {};

  FrameOutput build(int ms) {
    // The settings are read when the frame is built, so a test can change the fields between two
    // builds of the same area.
    return frame(ms, [&](ui::Ui& ui) {
      ScrollArea(ui, kArea).axes(axes).bars(bars).focusable(focusable).show(content);
    });
  }
};

TEST(ScrollArea, ANotchEasesOverFramesAndARepeatedPassTakesItOnce) {
  AreaScreen s;
  s.build(0);
  s.build(16);
  s.wheel({150, 200}, {0, 40}, 20);
  bool discard = true;
  FrameOutput out = s.frame(32, [&](ui::Ui& ui) {
    ScrollArea(ui, kArea).show([](const ui::Ui&) {});
    // The exchange lets the first pass alone ask for a discard. The second pass sees the same
    // wheel event and must not add another 40 to the target.
    if (std::exchange(discard, false)) ui.request_discard();
  });
  EXPECT_EQ(out.passes, 2);
  EXPECT_EQ(s.scroll_state(kArea).target, (Vec2{0, 40})) << "one notch, not two";
  EXPECT_TRUE(out.redraw_now);
  float last = s.scroll_state(kArea).offset.y;
  for (int ms = 48; ms < 600; ms += 16) {
    s.build(ms);
    EXPECT_GE(s.scroll_state(kArea).offset.y, last);
    last = s.scroll_state(kArea).offset.y;
  }
  EXPECT_EQ(last, 40);
  // Once the offset has reached the target exactly, the area must stop asking for frames, or an
  // idle window would redraw without end.
  EXPECT_FALSE(s.build(616).redraw_now) << "at rest";
  EXPECT_EQ(s.node(kArea)->scroll_offset, (Vec2{0, 40}));
}

TEST(ScrollArea, AnAreaShownAgainKeepsItsPlace) {
  AreaScreen s;
  s.build(0);
  s.set_scroll(kArea, [](ScrollState& st) { st.offset = {0, 300}; });
  s.build(16);
  // Layout covers just the nodes in the tree, so these frames hold no rectangle for the area. When
  // it comes back, the missing size must not clamp the offset of 300 to 0.
  s.frame(32, [](ui::Ui&) {});  // another tab for a while
  s.frame(1000, [](ui::Ui&) {});
  for (int ms = 1016; ms < 1400; ms += 16) {
    s.build(ms);
    EXPECT_EQ(s.scroll_state(kArea).offset.y, 300) << ms;
  }
  // A new area still starts at the top.
  s.build(8000);
  EXPECT_EQ(s.scroll_state(Id{101}).offset, (Vec2{0, 0}));
}

TEST(ScrollArea, ClassicBarsMakeRoomAndOverlayBarsDoNot) {
  for (BarStyle style : {BarStyle::Classic, BarStyle::Overlay, BarStyle::Hidden}) {
    AreaScreen s;
    s.bars = style;
    s.build(0);
    s.place(scroll_bar::track_id(kArea, true), Rect::from_xywh(290, 0, 10, 400));
    s.build(16);
    const frame::Node* content = s.node(Id::with(kArea, "scroll content"));
    ASSERT_NE(content, nullptr);
    // Index 1 of the padding is the right side, where a classic bar takes its 10 px from the
    // content. Overlay and hidden bars leave it at 0.
    const float right = content->style->padding[1];
    EXPECT_EQ(right, style == BarStyle::Classic ? 10 : 0) << static_cast<int>(style);
    s.build(32);
    const bool built = s.node(scroll_bar::track_id(kArea, true)) != nullptr;
    EXPECT_EQ(built, style == BarStyle::Classic) << "overlay bars wait for activity";
  }
}

TEST(ScrollArea, AnAreaHoldingAFocusableWidgetIsNoTabStop) {
  for (bool button : {false, true}) {
    AreaScreen s;
    s.content = [&](const ui::Ui& ui) {
      auto [r, column] = ui::NodeBuilder(ui, Id{7}).begin();
      leaf(column, Id{8}, button ? focus_sense() : Senses{});
    };
    s.build(0);
    // One build is enough, so the area learns within the same frame whether its content holds
    // something focusable.
    EXPECT_EQ(s.node(kArea)->focusable, !button);
  }
  AreaScreen s;
  // Switching focusable off wins even when the content is empty and the area would otherwise be a
  // tab stop.
  s.focusable = false;
  s.build(0);
  EXPECT_FALSE(s.node(kArea)->focusable);
}

// [SECTION] keys

struct KeyCase {
  const char* name;
  ScrollAxes axes;
  Rect viewport;
  // Pressed one after another, each in its own frame.
  std::vector<NamedKey> keys;
  input::Modifiers mods;
  bool focus_area;  // else a button inside has focus
  Vec2 want;        // target (or offset when none)
  bool claimed;
};

TEST(ScrollAreaKeys, MovesAsTheKeyTableSays) {
  const input::Modifiers none{};
  input::Modifiers shift;
  shift.shift = true;
  const Rect tall = Rect::from_xywh(0, 0, 300, 300);
  const Rect low = Rect::from_xywh(0, 0, 300, 60);
  // The scrolled axis starts at 100. A page is the viewport less 40, so 300 px gives 100 + 260 =
  // 360, but never less than 40, so 60 px gives 140. An arrow adds 40. End is the content less the
  // viewport, 1600 − 300 = 1300. A key for an axis that the area does not scroll is left
  // unclaimed, and so is Space while a button inside has focus, since the button needs it.
  const KeyCase cases[] = {
      {"PageDown in 300 px",
       ScrollAxes::Vertical,
       tall,
       {NamedKey::PageDown},
       none,
       true,
       {0, 360},
       true},
      {"PageDown in 60 px",
       ScrollAxes::Vertical,
       low,
       {NamedKey::PageDown},
       none,
       true,
       {0, 140},
       true},
      {"ArrowLeft on a vertical area",
       ScrollAxes::Vertical,
       tall,
       {NamedKey::ArrowLeft},
       none,
       true,
       {0, 100},
       false},
      {"ArrowDown on a horizontal area",
       ScrollAxes::Horizontal,
       tall,
       {NamedKey::ArrowDown},
       none,
       true,
       {100, 0},
       false},
      {"PageDown pages along x",
       ScrollAxes::Horizontal,
       tall,
       {NamedKey::PageDown},
       none,
       true,
       {360, 0},
       true},
      {"Space on the area",
       ScrollAxes::Vertical,
       tall,
       {NamedKey::Space},
       none,
       true,
       {0, 360},
       true},
      {"Shift+Space on the area",
       ScrollAxes::Vertical,
       tall,
       {NamedKey::Space},
       shift,
       true,
       {0, 0},
       true},
      {"Space on a button inside",
       ScrollAxes::Vertical,
       tall,
       {NamedKey::Space},
       none,
       false,
       {0, 100},
       false},
      {"arrows inside a focused button",
       ScrollAxes::Vertical,
       tall,
       {NamedKey::ArrowDown},
       none,
       false,
       {0, 140},
       true},
      {"two ArrowDown",
       ScrollAxes::Vertical,
       tall,
       {NamedKey::ArrowDown, NamedKey::ArrowDown},
       none,
       true,
       {0, 180},
       true},
      {"End", ScrollAxes::Vertical, tall, {NamedKey::End}, none, true, {0, 1300}, true},
      {"Home", ScrollAxes::Both, tall, {NamedKey::Home}, none, true, {100, 0}, true},
  };
  for (const KeyCase& c : cases) {
    AreaScreen s;
    s.place(kArea, c.viewport, Vec2{1000, 1600});
    s.axes = c.axes;
    s.content = [&](const ui::Ui& ui) { leaf(ui, Id{9}, focus_sense()); };
    s.build(0);
    s.set_scroll(kArea, [](ScrollState& st) { st.offset = {100, 100}; });
    // The axis that the area does not scroll goes back to 0, so the expected vectors need a value
    // on the scrolled axis alone.
    s.set_scroll(kArea, [&](ScrollState& st) {
      if (c.axes == ScrollAxes::Vertical) st.offset.x = 0;
      if (c.axes == ScrollAxes::Horizontal) st.offset.y = 0;
    });
    // Focus is requested before the next build, so that it is in place when the first key arrives.
    s.focus(c.focus_area ? kArea : Id{9});
    // The area is a tab stop only while nothing inside takes focus.
    s.content = [&](const ui::Ui& ui) { leaf(ui, Id{9}, c.focus_area ? Senses{} : focus_sense()); };
    s.build(16);
    // One key per frame, each before the offset arrives: moves add up on the target.
    int ms = 20;
    for (NamedKey k : c.keys) {
      s.key(k, ms, c.mods);
      bool claimed = false;
      // Built by hand and not with build(), because the key has to be asked for after the area in
      // the same pass: if it no longer reads as pressed, the area has claimed it.
      s.frame(ms + 4, [&](ui::Ui& ui) {
        ScrollArea(ui, kArea).axes(c.axes).show(s.content);
        claimed = !ui.key_pressed_or_repeated(k);
      });
      EXPECT_EQ(claimed, c.claimed) << c.name;
      ms += 16;
    }
    const ScrollState st = s.scroll_state(kArea);
    // Keys set a target that is still being eased to, so the target holds the sum of the moves. A
    // key that was ignored leaves no target, and the offset must then be unchanged.
    EXPECT_EQ(st.target.value_or(st.offset), c.want) << c.name;
  }
}

TEST(ScrollAreaKeys, WithoutALayoutAPageIsFortyAndTheInnermostAreaKeepsTheKey) {
  Screen s;
  s.place(Id{200}, Rect::from_xywh(0, 0, 300, 400), Vec2{300, 2000});
  s.set_reduced_motion(true);
  auto build = [&](int ms, bool inner_laid_out) {
    s.frame(ms, [&](ui::Ui& ui) {
      ScrollArea(ui, Id{200}).show([&](const ui::Ui& outer) {
        ScrollArea(outer, kArea).show([](const ui::Ui&) {});
      });
    });
    (void)inner_laid_out;
  };
  build(0, false);
  // The first frame ran with an empty rectangle for the inner area. From here it has a 300 px
  // viewport and a range of 700, so a page of 260 fits without being clamped.
  s.place(kArea, Rect::from_xywh(0, 0, 300, 300), Vec2{300, 1000});
  s.focus(kArea);
  build(16, true);
  s.key(NamedKey::PageDown, 20);
  build(32, true);
  EXPECT_EQ(s.scroll_state(kArea).offset.y, 260);
  EXPECT_EQ(s.scroll_state(Id{200}).offset.y, 0) << "the inner area kept the key";

  // A viewport laid out with no height still pages by 40.
  Screen flat;
  flat.set_reduced_motion(true);
  flat.place(kArea, Rect::from_xywh(0, 0, 300, 0), Vec2{300, 500});
  auto build_flat = [&](int ms) {
    flat.frame(ms, [&](ui::Ui& ui) { ScrollArea(ui, kArea).show([](const ui::Ui&) {}); });
  };
  build_flat(0);
  flat.focus(kArea);
  build_flat(16);
  flat.key(NamedKey::PageDown, 20);
  build_flat(32);
  EXPECT_EQ(flat.scroll_state(kArea).offset.y, 40);
}

// [SECTION] reveal requests

TEST(ScrollAreaReveal, ScrollsJustEnoughAndNeverPastTheTopMargin) {
  struct Case {
    const char* name;
    Rect node;
    float want;
  };
  // The margin is 8, so a node's bottom has to be at 392 or above. A bottom at 420 needs 28. The
  // tall node would need 308 to show its end, but its top may not pass the top margin, so the move
  // stops at 100 − 8 = 92. A node above the start would need a negative offset, which is clamped
  // to 0.
  const Case cases[] = {
      {"8 px inside the bottom", Rect::from_xywh(0, 372, 100, 20), 0},
      {"20 px below the bottom", Rect::from_xywh(0, 390, 100, 30), 28},
      {"taller than the viewport", Rect::from_xywh(0, 100, 100, 600), 92},
      {"above the top", Rect::from_xywh(0, -30, 100, 20), 0},
  };
  for (const Case& c : cases) {
    AreaScreen s;
    s.set_reduced_motion(true);
    s.place(Id{9}, c.node);
    s.content = [](const ui::Ui& ui) { leaf(ui, Id{9}); };
    s.build(0);
    // The request goes in after a first frame, because the area needs the node's rectangle to work
    // out the distance.
    s.ctx.shared().borrow_mut()->scroll_requests.push_back({Id{9}, ScrollRequest::Kind::Reveal});
    s.build(16);
    EXPECT_EQ(s.scroll_state(kArea).offset.y, c.want) << c.name;
  }
}

TEST(ScrollAreaReveal, NestedAreasCorrectForEachOthersMoves) {
  Screen s;
  s.set_reduced_motion(true);
  const Id outer{200};
  s.place(outer, Rect::from_xywh(0, 0, 300, 400), Vec2{300, 2000});
  s.place(kArea, Rect::from_xywh(0, 100, 300, 200), Vec2{300, 1000});
  s.place(Id{9}, Rect::from_xywh(0, 350, 100, 20));  // below both
  auto build = [&](int ms) {
    s.frame(ms, [&](ui::Ui& ui) {
      ScrollArea(ui, outer).show([&](const ui::Ui& o) {
        ScrollArea(o, kArea).show([](const ui::Ui& in) { leaf(in, Id{9}); });
      });
    });
  };
  build(0);
  // The node's bottom is at 370 and the inner area's lower margin at 300 − 8 = 292, which gives
  // the 78 expected below.
  s.ctx.shared().borrow_mut()->scroll_requests.push_back({Id{9}, ScrollRequest::Kind::Reveal});
  build(16);
  // The inner area brings the node to its bottom margin (292); the outer one sees the node
  // where the inner move puts it, which is inside its own view.
  EXPECT_EQ(s.scroll_state(kArea).offset.y, 78);
  EXPECT_EQ(s.scroll_state(outer).offset.y, 0);
}

TEST(ScrollAreaReveal, TabOntoAHiddenWidgetScrollsItIntoViewTheNextFrame) {
  AreaScreen s;
  s.place(Id{9}, Rect::from_xywh(0, 10, 100, 20));
  s.place(Id{10}, Rect::from_xywh(0, 600, 100, 20));
  s.set_reduced_motion(true);
  s.content = [](const ui::Ui& ui) {
    leaf(ui, Id{9}, focus_sense());
    leaf(ui, Id{10}, focus_sense());
  };
  s.build(0);
  s.focus(Id{9});
  s.build(16);
  s.key(NamedKey::Tab, 20);
  s.build(32);
  EXPECT_EQ(s.scroll_state(kArea).offset.y, 0) << "focus moves at the end of the frame";
  // The newly focused node ends at 620, and 620 − 392 = 228 brings it to the bottom margin.
  s.build(48);
  EXPECT_EQ(s.scroll_state(kArea).offset.y, 228);
}

}  // namespace
}  // namespace tovu_ui::widget
