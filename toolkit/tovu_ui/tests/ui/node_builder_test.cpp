#include "tovu_ui/ui/node_builder.h"

#include <gtest/gtest.h>

#include "ui_harness.h"

namespace tovu_ui::ui {
namespace {

using namespace testing;  // NOLINT

TEST(NodeBuilder, ADisabledNodeTakesNoInteractionAndNoFocus) {
  Screen s;
  s.layout->rects = {{1, Rect::from_xywh(0, 0, 100, 40)}};
  Response seen;
  auto build = [&](Ui& ui) {
    NodeBuilder b = node(ui, 1, clicks());
    b.disabled = true;
    seen = std::move(b).show();
  };
  s.frame(0, build);
  s.click_at({10, 10}, 5);
  s.frame(10, build);
  EXPECT_FALSE(seen.clicked);
  EXPECT_FALSE(seen.hovered);
  EXPECT_FALSE(seen.enabled);
  EXPECT_EQ(seen.rect, Rect::from_xywh(0, 0, 100, 40)) << "rectangles stay";
  EXPECT_FALSE(s.node(1).focusable);
  EXPECT_TRUE(s.node(1).access.disabled);
  EXPECT_TRUE(s.retained().focus_order.empty());
}

TEST(NodeBuilder, StateComesFromTheResponseOrTheParent) {
  Screen s;
  s.layout->rects = {{1, Rect::from_xywh(0, 0, 100, 40)}, {2, Rect::from_xywh(40, 10, 20, 20)}};
  auto build = [&](Ui& ui) {
    auto [response, inner] = node(ui, 1, clicks()).begin();
    NodeBuilder label = node(inner, 2);
    label.inherit_state = true;
    std::move(label).show();
  };
  s.frame(0, build);
  s.event(input::PointerMoved{{5, 5}}, 5);  // over the button's padding, not the label
  s.frame(10, build);
  EXPECT_TRUE(s.node(1).state.hovered);
  EXPECT_TRUE(s.node(2).state.hovered);

  // A pointer press focuses without the focused look; Tab shows it.
  s.click_at({5, 5}, 15);
  s.frame(20, build);
  s.frame(25, build);
  EXPECT_TRUE(s.node(1).access.focused);
  EXPECT_FALSE(s.node(1).state.focused);
  s.key(input::NamedKey::Tab, 30);
  s.frame(35, build);
  s.frame(40, build);
  EXPECT_TRUE(s.node(1).state.focused);
}

TEST(NodeBuilder, TheClickPresetNamesButtons) {
  struct Case {
    const char* what;
    std::optional<std::string> name;
    std::vector<access::Action> actions;
    access::AccessRole role;
    std::vector<access::Action> want;
  };
  using namespace access::actions;  // NOLINT
  const Case cases[] = {
      {"named", "Play", {}, access::AccessRole::Button, {Click{}}},
      {"a toggle", "Mute", {Toggle{}}, access::AccessRole::Button, {Toggle{}}},
      {"already clickable", "Play", {Click{}}, access::AccessRole::Button, {Click{}}},
      {"no name", std::nullopt, {}, access::AccessRole::None, {}},
  };
  for (const Case& c : cases) {
    Screen s;
    s.frame(0, [&](Ui& ui) {
      access::AccessNode a;
      a.name = c.name;
      a.actions = c.actions;
      node(ui, 1, clicks()).access(a).show();
    });
    EXPECT_EQ(s.node(1).access.role, c.role) << c.what;
    EXPECT_EQ(s.node(1).access.actions, c.want) << c.what;
  }
  // A role set by the widget is left alone.
  Screen s;
  s.frame(0, [&](Ui& ui) {
    access::AccessNode a;
    a.role = access::AccessRole::Button;
    node(ui, 1, clicks()).access(a).show();
  });
  EXPECT_TRUE(s.node(1).access.actions.empty());
}

TEST(NodeBuilder, APaintCallbackBeatsContentAndContentBeatsText) {
  Screen s;
  s.frame(0, [&](Ui& ui) {
    node(ui, 1)
        .text("hidden")
        .paint([](UiCanvas& c, Rect, const Response&) {
          c.canvas.fill(tovu_gfx::Paint::solid({1, 0, 0, 1}),
                        tovu_gfx::Shape{Rect{{0, 0}, {1, 1}}});
        })
        .show();
    node(ui, 2).text("hidden").content(frame::content::Icon{}).show();
    node(ui, 3).text("shown").show();
    node(ui, 4).show();
  });
  EXPECT_TRUE(std::holds_alternative<frame::content::Drawing>(s.node(1).content));
  EXPECT_TRUE(std::holds_alternative<frame::content::Icon>(s.node(2).content));
  ASSERT_TRUE(std::holds_alternative<frame::content::Text>(s.node(3).content));
  EXPECT_EQ(std::get<frame::content::Text>(s.node(3).content).text, "shown");
  EXPECT_TRUE(std::holds_alternative<frame::content::None>(s.node(4).content));
}

TEST(NodeBuilder, DrawingsAndSensingNodesRebuildWhenTheirRectangleChanges) {
  Screen s;
  s.layout->rects = {{1, Rect::from_xywh(0, 0, 30, 20)},
                     {2, Rect::from_xywh(0, 40, 50, 20)},
                     {3, Rect::from_xywh(0, 80, 50, 20)}};
  std::vector<Rect> drawn_into;
  bool sense = false;
  auto build = [&](Ui& ui) {
    node(ui, 1).show_painted([&](UiCanvas&, Rect r, const Response&) { drawn_into.push_back(r); });
    node(ui, 2, sense ? clicks() : Senses{}).show();
    node(ui, 3).show();
  };
  EXPECT_EQ(s.frame(0, build).passes, 2) << "a first drawing has no size yet";
  EXPECT_EQ(drawn_into, (std::vector<Rect>{Rect{}, Rect{{0, 0}, {30, 20}}}));

  s.layout->rects[1] = Rect::from_xywh(100, 100, 30, 20);  // moved, same size
  s.layout->rects[2] = Rect::from_xywh(5, 40, 50, 20);
  EXPECT_EQ(s.frame(10, build).passes, 1);

  sense = true;
  s.frame(20, build);
  s.layout->rects[2] = Rect::from_xywh(9, 40, 50, 20);
  EXPECT_EQ(s.frame(30, build).passes, 2) << "a sensing node must stay in place";
}

TEST(NodeBuilder, CommitRespectsTheLayerOfItsParent) {
  Screen s;
  s.frame(0, [&](Ui& ui) {
    auto [r, popup] = node(ui, 1).layer(3).begin();
    node(popup, 2).show();
  });
  EXPECT_EQ(s.node(1).layer, 3);
  EXPECT_EQ(s.node(2).layer, 3);
}

TEST(NodeBuilder, APaintCallbackMayLayOutTextThroughTheContext) {
  Screen s;
  float width = 0;
  s.frame(0, [&](Ui& ui) {
    node(ui, 1).show_painted([&](UiCanvas& c, Rect, const Response&) {
      width = c.context.with_text([&](tovu_text::TextContext& text) {
        return text.layout("Play", c.text_style, {}).width();
      });
    });
  });
  EXPECT_GT(width, 0);
}

TEST(NodeBuilder, StyleChangesAndEntrancesMoveAndAskForFrames) {
  Screen s;
  s.layout->rects = {{1, Rect::from_xywh(0, 0, 100, 40)}};
  style::Transition fade;
  fade.duration = milliseconds(100);
  auto build = [&](Ui& ui) {
    node(ui, 1, clicks())
        .style([&](style::Style st) {
          st.with_opacity(1).with_transition(fade).on_hover(
              [](style::Style h) { return std::move(h.with_opacity(0)); });
          return st;
        })
        .show();
  };
  s.frame(0, build);
  s.frame(10, build);
  s.event(input::PointerMoved{{5, 5}}, 95);
  s.frame(100, build);
  FrameOutput out = s.frame(150, build);
  EXPECT_NEAR(s.node(1).style.opacity, 0.5f, 1e-5);
  EXPECT_TRUE(out.redraw_now);
  out = s.frame(250, build);
  EXPECT_EQ(s.node(1).style.opacity, 0);
  EXPECT_FALSE(out.redraw_now);

  // An entrance runs from its first frame.
  style::Presence rise;
  rise.duration = milliseconds(100);
  rise.opacity = 0;
  out = s.frame(300, [&](Ui& ui) {
    node(ui, 2).style([&](style::Style st) { return std::move(st.with_enter(rise)); }).show();
  });
  ASSERT_TRUE(s.node(2).enter);
  EXPECT_EQ(s.node(2).enter->weight, 1);
  EXPECT_TRUE(out.redraw_now);
}

using NodeBuilderDeathTest = ::testing::Test;
TEST_F(NodeBuilderDeathTest, CommittingOutsideAPassStops) {
  Screen s;
  Ui root = Ui::root(s.ctx);
  EXPECT_DEATH(node(root, 1).show(),
               "a node needs a pass in progress, build inside Context::run or between begin_pass "
               "and end_pass");
}

TEST_F(NodeBuilderDeathTest, BuildingInsideTheMemoryClosureStops) {
  Screen s;
  EXPECT_DEATH(
      s.frame(0, [&](Ui& ui) { ui.memory<int>(Id{1}, [&](int&) { node(ui, 2).show(); }); }),
      "used inside the closure given to Ui::memory");
}

}  // namespace
}  // namespace tovu_ui::ui
