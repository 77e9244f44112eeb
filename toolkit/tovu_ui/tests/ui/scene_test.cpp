// A small screen built through the Ui over scripted frames: what the pointer and keyboard do in
// one frame reaches the widgets of the next through the previous frame's rectangles.

#include <gtest/gtest.h>

#include "ui_harness.h"

namespace tovu_ui::ui {
namespace {

using namespace testing;  // NOLINT

struct Seen {
  Response play, slider, name;
};

TEST(Scene, HoverClickDragAndFocusArriveFromThePreviousFrame) {
  Screen s;
  s.layout->rects = {{1, Rect::from_xywh(0, 0, 800, 40)},
                     {2, Rect::from_xywh(10, 5, 80, 30)},
                     {3, Rect::from_xywh(100, 5, 200, 30)},
                     {4, Rect::from_xywh(310, 5, 150, 30)}};
  Seen seen;
  auto build = [&](Ui& ui) {
    auto [bar_response, bar] = node(ui, 1).begin();
    seen.play = node(bar, 2, clicks()).text("Play").show();
    Senses drag;
    drag.drag = drag.hover = true;
    seen.slider = node(bar, 3, drag).show();
    NodeBuilder name = node(bar, 4, clicks());
    name.takes_text_input = true;
    seen.name = std::move(name).show();
  };

  // Sensing nodes read rectangles nobody knows yet: the first frame is built twice.
  EXPECT_EQ(s.frame(0, build).passes, 2);
  EXPECT_EQ(seen.play.rect, Rect::from_xywh(10, 5, 80, 30));

  s.event(input::PointerMoved{{20, 20}}, 10);
  s.frame(16, build);
  EXPECT_TRUE(seen.play.hovered);
  EXPECT_EQ(seen.play.rect, Rect::from_xywh(10, 5, 80, 30));
  EXPECT_TRUE(s.node(2).state.hovered);

  s.event(input::PointerPressed{input::PointerButton{}, {20, 20}}, 20);
  s.frame(32, build);
  EXPECT_TRUE(seen.play.pressed);
  EXPECT_FALSE(seen.play.clicked);
  s.event(input::PointerReleased{input::PointerButton{}, {20, 20}}, 40);
  s.frame(48, build);
  EXPECT_TRUE(seen.play.clicked);
  EXPECT_TRUE(seen.play.focused) << "the press focused it";
  EXPECT_FALSE(s.node(2).state.focused) << "pointer focus is not shown";

  // A drag of the slider: past the 6 px slop it starts and carries the whole movement.
  s.event(input::PointerMoved{{150, 20}}, 50);
  s.event(input::PointerPressed{input::PointerButton{}, {150, 20}}, 52);
  s.frame(64, build);
  s.event(input::PointerMoved{{170, 22}}, 70);
  s.frame(80, build);
  EXPECT_TRUE(seen.slider.drag_started);
  EXPECT_EQ(seen.slider.drag_delta, (Vec2{20, 2}));
  EXPECT_TRUE(seen.slider.hovered) << "the dragged node keeps the pointer";
  s.event(input::PointerMoved{{400, 30}}, 85);
  s.event(input::PointerReleased{input::PointerButton{}, {400, 30}}, 86);
  s.frame(96, build);
  EXPECT_TRUE(seen.slider.drag_ended);
  EXPECT_FALSE(seen.slider.clicked);

  EXPECT_FALSE(seen.play.focused) << "a press on a node without focus clears it";

  // Tab walks the focus order, shown; the focused field takes the text input.
  s.key(input::NamedKey::Tab, 100);
  FrameOutput out = s.frame(112, build);
  EXPECT_TRUE(out.redraw_now);
  s.key(input::NamedKey::Tab, 114);
  s.frame(128, build);
  EXPECT_TRUE(seen.play.focused);
  s.frame(144, build);
  EXPECT_TRUE(seen.play.lost_focus);
  EXPECT_TRUE(seen.name.gained_focus);
  EXPECT_TRUE(s.node(4).state.focused) << "keyboard focus is shown";
  EXPECT_EQ(s.state().edit_events.target, Id{4});
}

}  // namespace
}  // namespace tovu_ui::ui
