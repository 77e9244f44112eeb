/*
 * Exercises a modal dialog over a clickable node that fills the window, so a press leaking through
 * the scrim becomes visible. The scene holds the open flag that the dialog clears when it closes,
 * and records the response, the number of content runs and an optional popup nested inside. The
 * tests queue a click or key, build a frame and check who reacted: dialog, inner popup, widgets
 * beneath or a toast above. The last test computes the dialog's style directly, without a screen.
 */
#include "tovu_ui/widget/modal.h"

#include <gtest/gtest.h>

#include "tovu_ui/tests/widget/float_screen.h"
#include "tovu_ui/widget/popup.h"
#include "tovu_ui/widget/toast.h"
#include "tovu_ui/widget/toast/stack.h"

namespace tovu_ui::widget::modal {
namespace {

namespace input = tovu_core::input;

using testing::block;
using testing::box;
using testing::clicks;
using testing::FloatScreen;

constexpr Id kBeneath{0xB0}, kField{0xF1}, kOk{0xF2}, kInner{0x1A}, kInnerContent{0x1B};
constexpr Vec2 kCorner{5, 5};  // on the scrim, away from the panel

struct DialogScene {
  // Handed to ui.modal() on every pass; the dialog itself sets it to false on closing.
  bool open = true;
  bool scrim_closes = true;
  bool escape_closes = true;
  bool inner_popup = false;
  bool beneath = true;  // a clickable node under the whole window
  Id id, inner_id;
  // Its value is empty when the content did not run in the last pass.
  Modal::Shown<std::monostate> shown;
  int content_runs = 0;
  bool beneath_clicked = false;

  void operator()(Ui& ui) {
    if (beneath)
      beneath_clicked = box(ui, kBeneath, Rect::from_xywh(0, 0, 800, 600), clicks()).clicked;
    Modal m = ui.modal(open).with_title("Settings");
    m.close_on_scrim_click = scrim_closes;
    m.close_on_escape = escape_closes;
    id = m.id;
    shown = std::move(m).show([&](Ui& inner) {
      ++content_runs;
      block(inner, kField, 200, 30, clicks());
      block(inner, kOk, 80, 30, clicks());
      // Built within the dialog's content, so the popup belongs to the dialog and sits above it.
      if (inner_popup) {
        Popup p = Popup::against_rect(inner, Id{0x77}, Rect::from_xywh(300, 300, 0, 0));
        inner_id = p.id;
        std::move(p).show([](Ui& pu) { block(pu, kInnerContent, 40, 40, clicks()); });
      }
    });
  }
};

TEST(ModalTest, ScrimClickClosesInTheSamePass) {
  FloatScreen s;
  DialogScene d;
  s.frame(0, std::ref(d));
  ASSERT_TRUE(s.built(d.id));
  const frame::Node& panel = s.node(d.id.value);
  EXPECT_EQ(panel.access->name, "Settings");
  EXPECT_TRUE(panel.access->modal);
  EXPECT_EQ(s.retained().tree.nodes[panel.children.at(0)].kind.builtin(), style::WidgetKind::Heading);
  // Compared after the click: the dialog decides to close before running its content, so the count
  // must not grow in the closing frame.
  const int runs = d.content_runs;
  s.click_at(kCorner, 10);
  s.frame(10, std::ref(d));
  EXPECT_FALSE(d.open);
  EXPECT_FALSE(s.built(d.id));
  EXPECT_TRUE(d.shown.response.changed);
  EXPECT_FALSE(d.shown.value);
  EXPECT_EQ(d.content_runs, runs);
  EXPECT_FALSE(d.beneath_clicked);
}

TEST(ModalTest, ScrimTakesPressesWhenItDoesNotClose) {
  FloatScreen s;
  DialogScene d;
  d.scrim_closes = false;
  s.frame(0, std::ref(d));
  s.click_at(kCorner, 10);
  s.frame(10, std::ref(d));
  EXPECT_TRUE(d.open);
  EXPECT_TRUE(s.built(d.id));
  EXPECT_FALSE(d.beneath_clicked);
  // A press on the panel itself is no scrim click.
  d.scrim_closes = true;
  const Rect panel = *s.rect(d.id);
  // Two pixels below the panel's top edge, above the first child, so no widget inside takes the
  // press.
  s.click_at({panel.center().x, panel.min.y + 2}, 20);  // on its padding
  s.frame(20, std::ref(d));
  EXPECT_TRUE(d.open);
}

TEST(ModalTest, PopupsBeneathStayOpenThoseInsideClose) {
  FloatScreen s;
  DialogScene d;
  d.inner_popup = true;
  Id below;
  bool dialog_shown = false;
  auto scene = [&](Ui& ui) {
    Popup p = Popup::against_rect(ui, Id{0x66}, Rect::from_xywh(20, 20, 0, 0));
    below = p.id;
    // Built before the dialog and outside it, so this popup lies beneath the scrim.
    std::move(p).show([](Ui& pu) { block(pu, Id{0x67}, 40, 40); });
    if (dialog_shown) d(ui);
  };
  s.frame(0, scene);
  dialog_shown = true;
  s.frame(10, scene);
  ASSERT_TRUE(s.built(d.inner_id));
  // The field lies outside both popups. The inner one sees an outside press and closes; the lower
  // one must not notice it.
  s.click(kField, 20);
  s.frame(20, scene);
  EXPECT_TRUE(s.built(below)) << "the dialog blocks presses from reaching it";
  EXPECT_FALSE(s.built(d.inner_id));
  EXPECT_TRUE(d.open);
}

TEST(ModalTest, EscapeClosesInnerPopupThenDialogOrIsSwallowed) {
  FloatScreen s;
  DialogScene d;
  d.inner_popup = true;
  s.frame(0, std::ref(d));
  ASSERT_TRUE(s.built(d.inner_id));
  // One Escape serves one layer: the first takes the inner popup, the second the dialog.
  s.tap(input::NamedKey::Escape, 10);
  s.frame(10, std::ref(d));
  EXPECT_FALSE(s.built(d.inner_id));
  EXPECT_TRUE(d.open);
  s.tap(input::NamedKey::Escape, 20);
  s.frame(20, std::ref(d));
  EXPECT_FALSE(d.open);

  FloatScreen t;
  DialogScene kept;
  kept.escape_closes = false;
  bool seen = false;
  auto scene = [&](Ui& ui) {
    kept(ui);
    // Has to be read after the dialog was built, since that is when the dialog claims the key.
    seen = ui.key_pressed(input::NamedKey::Escape);
  };
  t.frame(0, scene);
  t.tap(input::NamedKey::Escape, 10);
  t.frame(10, scene);
  EXPECT_TRUE(kept.open);
  EXPECT_FALSE(seen) << "swallowed by the dialog";
}

TEST(ModalTest, FocusGoesInAndComesBack) {
  FloatScreen s;
  DialogScene d;
  d.open = false;
  // The window-sized node would be built after the button and overlap it, so it is left out to let
  // the click reach the button.
  d.beneath = false;
  constexpr Id kButton{0xBB};
  auto scene = [&](Ui& ui) {
    box(ui, kButton, Rect::from_xywh(10, 10, 50, 20), clicks());
    d(ui);
  };
  s.frame(0, scene);
  s.click(kButton, 10);
  s.frame(10, scene);
  s.frame(20, scene);
  ASSERT_EQ(s.focused(), kButton);
  d.open = true;
  s.frame(30, scene);
  s.frame(40, scene);
  // The field is the first block in the content, so focus enters there and not on the second one.
  EXPECT_EQ(s.focused(), kField);
  d.open = false;
  s.frame(50, scene);
  s.frame(60, scene);
  EXPECT_EQ(s.focused(), kButton);
}

TEST(ModalTest, ToastsStayClickableAbove) {
  FloatScreen s;
  DialogScene d;
  s.frame(0, [&](Ui& ui) {
    d(ui);
    // The toast is raised in this frame only; later frames build just the dialog, and the toast
    // stack has to stay up by itself.
    Toast(ui, "Saved").danger();
  });
  s.frame(10, std::ref(d));
  const Id toast = s.node(toast::kStackId.value).children.empty()
                       ? Id{}
                       : s.retained().tree.nodes[s.node(toast::kStackId.value).children[0]].id;
  Id close;
  for (NodeIndex i : s.node(toast.value).children) {
    // The button is found by its accessible name among the toast's own children, as its id is not
    // known to the test.
    if (s.retained().tree.nodes[i].access->name == "Dismiss") close = s.retained().tree.nodes[i].id;
  }
  s.click(close, 20);
  s.frame(20, std::ref(d));
  s.frame(30, std::ref(d));
  EXPECT_FALSE(s.built(toast::kStackId));
  // Closing on a scrim click is on here, so a press that reached the scrim would have cleared the
  // flag.
  EXPECT_TRUE(d.open) << "the click was the toast's, not the scrim's";
}

TEST(ModalTest, DialogStyle) {
  const Rect viewport = Rect::from_xywh(0, 0, 800, 600);
  style::Style own;
  own.max_height = 200;
  const style::Style centred = dialog_style(style::Anchor::Center, false, viewport, 8, own);
  // 800 less a margin of 8 on both sides.
  EXPECT_EQ(centred.max_width, 784);
  EXPECT_EQ(centred.max_height, 200) << "the caller's setting wins";
  EXPECT_EQ(centred.pin, (style::Pin{style::Anchor::Center, 0, 0}));
  const style::Style wide = dialog_style(style::Anchor::Top, true, viewport, 8, {});
  EXPECT_EQ(wide.max_width, 800);
  EXPECT_EQ(wide.width, layout::Size::percent(100));
  // Full width gives up the side margins, 800 instead of 784, but height keeps them: 600 - 2 * 8 =
  // 584.
  EXPECT_EQ(wide.max_height, 584);
}

}  // namespace
}  // namespace tovu_ui::widget::modal
