#include "tovu_ui/widget/selection_handle.h"

#include <gtest/gtest.h>

#include "tovu_ui/tests/widget/text_input_fixture.h"

namespace tovu_ui::widget {
namespace {

using namespace testing;
using tovu_text::layout::TextRange;

const SelectionHandles kHandles = SelectionHandles::for_field(FieldScreen::kField);
constexpr float kHalfWidth = 12;  // the dark theme's handles are 24 px wide

struct HandleScreen : FieldScreen {
  HandleScreen() : FieldScreen("hello world again") {
    frame();
    focus();
  }
  const frame::Node* handle(Id id) {
    const std::optional<NodeIndex> i = retained().index_of(id);
    return i ? &retained().tree.nodes.at(*i) : nullptr;
  }
  // Where a handle hangs: the point above its top centre.
  Vec2 hung_at(Id id) {
    const style::Pin& pin = *handle(id)->style->pin;
    return {pin.offset_x + kHalfWidth, pin.offset_y};
  }
  void long_press(Vec2 p) {
    touch(p, input::TouchPhase::Started);
    frame();
    frame(600);
    touch(p, input::TouchPhase::Ended);
    frame();
  }
};

TEST(SelectionHandles, IdsDependOnTheFieldAlone) {
  EXPECT_EQ(kHandles.start, Id::with(FieldScreen::kField, "selection start handle"));
  EXPECT_EQ(kHandles.end, Id::with(FieldScreen::kField, "selection end handle"));
  EXPECT_EQ(SelectionHandles::for_field(FieldScreen::kField).end, kHandles.end);
}

TEST(SelectionHandles, AMouseNeverSeesThem) {
  HandleScreen s;
  const Vec2 p = s.point_at(8);
  s.mouse_click(p);
  s.mouse_click(p);
  s.frame();
  ASSERT_EQ(s.selection().range(), (TextRange{6, 11}));
  EXPECT_FALSE(s.handle(kHandles.start));
  EXPECT_FALSE(s.handle(kHandles.end));
}

TEST(SelectionHandles, ATapShowsTheCaretHandleForThreeSeconds) {
  HandleScreen s;
  const Vec2 p = s.point_at(8);
  s.touch(p, input::TouchPhase::Started);
  s.frame();
  s.touch(p, input::TouchPhase::Ended);
  s.frame(1000);
  ASSERT_TRUE(s.handle(kHandles.start));
  EXPECT_FALSE(s.handle(kHandles.end));
  const frame::Node& h = *s.handle(kHandles.start);
  EXPECT_EQ(h.layer, 3);
  EXPECT_EQ(h.senses, (Senses{false, true, true, false, false}));
  EXPECT_EQ(h.access->role, access::AccessRole::None);
  EXPECT_NEAR(s.hung_at(kHandles.start).x, p.x, 0.01);
  // Asks to be woken when its time is up, and is gone then without further input.
  ASSERT_TRUE(s.out.wake_after);
  EXPECT_LE(*s.out.wake_after, std::chrono::milliseconds(2000));
  s.frame(2000);
  EXPECT_FALSE(s.handle(kHandles.start));
}

TEST(SelectionHandles, ALongPressShowsBothEndsAndTheEndHandleDragsOnlyItsEnd) {
  HandleScreen s;
  s.long_press(s.point_at(8));
  ASSERT_EQ(s.selection().range(), (TextRange{6, 11}));
  ASSERT_TRUE(s.handle(kHandles.start));
  ASSERT_TRUE(s.handle(kHandles.end));
  EXPECT_NEAR(s.hung_at(kHandles.start).x, s.point_at(6).x, 0.01);
  EXPECT_NEAR(s.hung_at(kHandles.end).x, s.point_at(11).x, 0.01);
  EXPECT_GT(s.hung_at(kHandles.end).y, s.point_at(11).y);  // below the caret

  // Lay the handles out where they hang, so presses can find them.
  for (Id id : {kHandles.start, kHandles.end}) {
    const Vec2 top = s.hung_at(id);
    s.layout->rects[id.value] = Rect::from_xywh(top.x - kHalfWidth, top.y, 2 * kHalfWidth, 24);
  }
  s.frame();
  const Vec2 grab = s.hung_at(kHandles.end) + Vec2{3, 14};  // off the handle's centre
  s.touch(grab, input::TouchPhase::Started);
  s.frame();
  EXPECT_EQ(ends(s.selection()), sel(6, 11));  // no jump when taken hold of

  // The pointer keeps its hold on the handle: the end lands where the handle is carried.
  const Vec2 carried = grab + (s.point_at(15) - s.point_at(11));
  s.touch(carried, input::TouchPhase::Moved);
  s.frame();
  EXPECT_EQ(ends(s.selection()), sel(6, 15));
  // The field kept its focus through the press on the handle, so both handles still show.
  EXPECT_TRUE(s.response.focused);
  EXPECT_TRUE(s.handle(kHandles.start) && s.handle(kHandles.end));
  const Vec2 back = grab + (s.point_at(8) - s.point_at(11));
  s.touch(back, input::TouchPhase::Moved);
  s.frame();
  EXPECT_EQ(ends(s.selection()), sel(6, 8));
  s.touch(back, input::TouchPhase::Ended);
  s.frame();
  EXPECT_EQ(ends(s.selection()), sel(6, 8));
  EXPECT_FALSE(s.field_memory().grab);
}

}  // namespace
}  // namespace tovu_ui::widget
