/*
 * Drives the toast stack with frames at explicit times in milliseconds and reads the toasts back
 * as children of the node under kStackId. A toast is pushed while a frame is built or from an
 * action, and the stack keeps it for later frames until it expires, is dismissed, runs its action
 * or is swiped away. Clicks and pointer moves are queued first and take effect when a frame runs.
 */
#include "tovu_ui/widget/toast/stack.h"

#include <gtest/gtest.h>

#include "tovu_ui/tests/widget/float_screen.h"
#include "tovu_ui/widget/toast.h"

namespace tovu_ui::widget::toast {
namespace {

namespace input = tovu_core::input;

using testing::FloatScreen;

constexpr auto kNothing = [](Ui&) {};

// Lists the shown toasts in stack order, or nothing when the stack was not built. The pointers
// lead into the retained tree, so the tests fetch them again after a frame.
std::vector<const frame::Node*> toasts(FloatScreen& s) {
  std::vector<const frame::Node*> out;
  if (!s.built(kStackId)) return out;
  for (NodeIndex i : s.node(kStackId.value).children) out.push_back(&s.retained().tree.nodes[i]);
  return out;
}

// The toast's button other than the close button, or its close button.
Id button_of(FloatScreen& s, Id toast, bool close) {
  for (NodeIndex i : s.node(toast.value).children) {
    const frame::Node& n = s.retained().tree.nodes[i];
    // The result of the name test is compared with close, so one condition finds either the
    // Dismiss button or the first that is not one.
    if (n.kind == style::WidgetKind::Button && (n.access->name == "Dismiss") == close) return n.id;
  }
  ADD_FAILURE() << "no such button";
  return {};
}

// Gives an empty id when no toast is shown.
Id first_toast(FloatScreen& s) {
  auto t = toasts(s);
  return t.empty() ? Id{} : t.front()->id;
}

TEST(ToastStackTest, PushedInBothPassesShowsOnceAndStacksInPushOrder) {
  FloatScreen s;
  s.twice(0, [](Ui& ui) { Toast(ui, "Saved"); });
  ASSERT_EQ(toasts(s).size(), 1u);
  EXPECT_EQ(toasts(s)[0]->access->name, "Saved");
  // The same message in a later frame is a new toast, nearer the bottom edge.
  s.frame(10, [](Ui& ui) { Toast(ui, "Saved"); });
  s.frame(20, kNothing);
  auto both = toasts(s);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_LT(s.rect(both[0]->id)->min.y, s.rect(both[1]->id)->min.y);
  // The screen is 600 high and 8 px stay free, so the stack ends at 592 or above.
  EXPECT_LE(s.rect(kStackId)->max.y, 600 - 8);
}

TEST(ToastStackTest, ExpiresAfterFourSecondsUnlessHeld) {
  FloatScreen s;
  // Keeps the pointer off the stack, where hovering would hold the toast.
  s.move_to({5, 5}, 0);
  FrameOutput out = s.frame(0, [](Ui& ui) { Toast(ui, "Copied"); });
  EXPECT_EQ(out.wake_after, std::chrono::seconds(4));
  out = s.frame(3999, kNothing);
  EXPECT_EQ(toasts(s).size(), 1u);
  EXPECT_EQ(out.wake_after, std::chrono::milliseconds(1));
  s.frame(4000, kNothing);
  EXPECT_TRUE(toasts(s).empty());
  EXPECT_FALSE(s.built(kStackId));

  // Under the pointer it never expires; leaving gives it four more seconds.
  s.frame(5000, [](Ui& ui) { Toast(ui, "Held"); });
  s.move_to(s.center(first_toast(s)), 6000);
  s.frame(6000, kNothing);
  s.frame(12000, kNothing);
  ASSERT_EQ(toasts(s).size(), 1u);
  s.move_to({5, 5}, 13000);
  s.frame(13000, kNothing);  // four seconds from the last frame that held it
  s.frame(15999, kNothing);
  EXPECT_EQ(toasts(s).size(), 1u);
  // The frame at 12000 was the last to hold it, so its time is up at 16000.
  s.frame(16000, kNothing);
  EXPECT_TRUE(toasts(s).empty());
}

TEST(ToastStackTest, DangerAndActionToastsStay) {
  FloatScreen s;
  s.frame(0, [](Ui& ui) {
    Toast(ui, "Failed").danger();
    Toast(ui, "Removed").action("Undo", [] {});
  });
  // At 100 seconds an ordinary toast would be long gone. With no deadline pending, the frame asks
  // for no wake-up either.
  FrameOutput out = s.frame(100000, kNothing);
  auto t = toasts(s);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0]->variant, style::Variant("danger"));
  EXPECT_EQ(t[0]->access->role, access::AccessRole::DangerToast);
  EXPECT_EQ(t[1]->access->role, access::AccessRole::Toast);
  EXPECT_FALSE(out.wake_after) << "nothing expires";
}

TEST(ToastStackTest, ActionRunsOnceWithTheContextFree) {
  FloatScreen s;
  int runs = 0;
  s.frame(0, [&](Ui& ui) {
    // The action captures this copy by value because it runs after the closure building the frame
    // has ended.
    Context ctx = ui.context;
    Toast(ui, "Removed").action("Undo", [ctx, &runs] {
      ++runs;
      Toast(ctx, "Restored");  // needs the context
    });
  });
  s.frame(10, kNothing);
  const Id removed = first_toast(s);
  s.click(button_of(s, removed, false), 20);
  // Both passes of this frame see the click, yet the action must run once and push a single toast.
  s.twice(20, kNothing);
  s.frame(30, kNothing);
  EXPECT_EQ(runs, 1);
  auto t = toasts(s);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0]->access->name, "Restored");
}

TEST(ToastStackTest, CloseButtonDismisses) {
  FloatScreen s;
  s.frame(0, [](Ui& ui) { Toast(ui, "Failed").danger(); });
  s.frame(10, kNothing);
  const Id close = button_of(s, first_toast(s), true);
  const frame::Node& button = s.node(close.value);
  EXPECT_EQ(button.variant, style::Variant("muted"));
  ASSERT_EQ(button.children.size(), 1u);
  auto* glyph =
      std::get_if<frame::content::Text>(&s.retained().tree.nodes[button.children[0]].content);
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->text, "\u00D7");
  s.click(close, 20);
  s.frame(20, kNothing);
  s.frame(30, kNothing);
  EXPECT_TRUE(toasts(s).empty());
}

// A frame built twice reads its drag movement twice; it counts once.
TEST(ToastStackTest, SwipeOfFortyPixelsDismissesCountedOncePerFrame) {
  FloatScreen s;
  s.frame(0, [](Ui& ui) { Toast(ui, "Swipe me").danger(); });
  s.frame(10, kNothing);
  const Vec2 at = s.center(first_toast(s));
  s.event(input::PointerPressed{input::PointerButton{}, at}, 20);
  s.move_to(at + Vec2{25, 0}, 20);
  s.twice(20, kNothing);
  ASSERT_EQ(toasts(s).size(), 1u) << "25 px, not 50";
  s.move_to(at + Vec2{35, 0}, 30);
  s.twice(30, kNothing);
  ASSERT_EQ(toasts(s).size(), 1u);
  // Exactly 40 is enough. Positions are measured from the press, so the steps between frames are
  // 25, 10 and 5.
  s.move_to(at + Vec2{40, 0}, 40);
  s.frame(40, kNothing);
  s.frame(50, kNothing);
  EXPECT_TRUE(toasts(s).empty());

  // A drag that ends short leaves the toast, and the next one counts from zero.
  s.frame(60, [](Ui& ui) { Toast(ui, "Again").danger(); });
  s.frame(70, kNothing);
  const Vec2 p = s.center(first_toast(s));
  s.event(input::PointerPressed{input::PointerButton{}, p}, 80);
  s.move_to(p - Vec2{30, 0}, 80);
  s.frame(80, kNothing);
  s.event(input::PointerReleased{input::PointerButton{}, p - Vec2{30, 0}}, 90);
  s.frame(90, kNothing);
  // Carried over, the 30 px of the ended drag and the 20 of this one would make 50 and dismiss the
  // toast.
  s.event(input::PointerPressed{input::PointerButton{}, p}, 100);
  s.move_to(p - Vec2{20, 0}, 100);
  s.frame(100, kNothing);
  s.frame(110, kNothing);
  EXPECT_EQ(toasts(s).size(), 1u);
}

TEST(ToastStackTest, StackPositionFollowsTheAnchor) {
  FloatScreen s;
  toast::set_stack_position(s.ctx, style::Anchor::TopRight);
  s.frame(0, [](Ui& ui) { Toast(ui, "Top right"); });
  s.frame(10, kNothing);
  const Rect stack = *s.rect(kStackId);
  // The same 8 px gap applies at the top, and at the right it puts the edge at 792.
  EXPECT_EQ(stack.min.y, 8);
  EXPECT_EQ(stack.max.x, 800 - 8);
  EXPECT_EQ(s.node(kStackId.value).layer, 4);
}

}  // namespace
}  // namespace tovu_ui::widget::toast
