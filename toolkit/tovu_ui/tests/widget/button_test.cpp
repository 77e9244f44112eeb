/*
 * Runs buttons through whole frames to check what clicks them, what a disabled one refuses, which
 * nodes, names and ids they build, and how a caption wraps. OneButton carries a single button
 * across frames: each step advances the clock, feeds input, builds and returns the new response.
 * Its tests settle first, because a click aims at the rectangle the last response reported. The
 * other tests build several buttons at once and inspect the resulting nodes or text layouts.
 */
#include "tovu_ui/widget/button.h"

#include <gtest/gtest.h>

#include "tovu_gfx/path/path_builder.h"
#include "tovu_ui/tests/widget/widget_screen.h"

namespace tovu_ui::widget {
namespace {

using namespace testing;  // NOLINT

// The tests look only for the icon's node, never at its shape.
Icon cross() {
  tovu_gfx::PathBuilder p;
  p.move_to(0, 0);
  p.line_to(24, 24);
  return {1.5f, p.build(), Rect::from_xywh(0, 0, 24, 24)};
}

struct OneButton {
  WidgetScreen s;
  bool enabled = true;
  Response seen;
  // Captures `this`, so the struct must stay where it was constructed. `enabled` is read at each
  // build, and a repeated pass overwrites `seen`, leaving the last pass's response.
  std::function<void(Ui&)> build = [this](Ui& ui) {
    seen = ui.button("Play").enabled(enabled).show();
  };
  int ms = 0;

  Response step() {
    return step([] {});
  }
  template <class F>
  Response step(F&& input) {
    // The clock moves before the input runs, so events stamped with `ms` carry the time of the
    // frame about to be built: the first step sends and builds at 20, the second at 40.
    ms += 20;
    std::forward<F>(input)();
    s.frame(ms, build);
    return seen;
  }
  // Needs a response that already has a rectangle, hence the assertions after settling.
  Vec2 centre() { return seen.rect->center(); }
};

TEST(Button, PointerKeysAndTheAccessibilityActionClick) {
  OneButton b;
  b.s.settle(0, b.build);
  ASSERT_TRUE(b.seen.rect);
  EXPECT_TRUE(b.step([&] { b.s.click_at(b.centre(), b.ms); }).clicked);
  // No input goes in here, so the focus seen is what the previous step's click left.
  EXPECT_TRUE(b.step().focused) << "the press focused it";

  struct Case {
    const char* what;
    input::NamedKey key;
    input::Modifiers mods;
    bool repeat;
    bool clicks;
  };
  input::Modifiers shift;
  shift.shift = true;
  // Only a first, unmodified press of Enter or Space counts; the held Enter differs from the first
  // row in its repeat flag alone.
  const Case cases[] = {
      {"Enter", input::NamedKey::Enter, {}, false, true},
      {"Space", input::NamedKey::Space, {}, false, true},
      {"Shift+Enter", input::NamedKey::Enter, shift, false, false},
      {"a held Enter", input::NamedKey::Enter, {}, true, false},
      {"Tab", input::NamedKey::Tab, {}, false, false},
  };
  for (const Case& c : cases) {
    // Tab moves focus away: put it back first.
    b.step([&] { b.s.click_at(b.centre(), b.ms); });
    // The mouse click had a frame of its own, so this response reports the key alone: Shift+Enter
    // must give false although the step before it clicked.
    Response r = b.step([&] {
      b.s.event(input::KeyDown{c.mods, input::Key::from_named(c.key), c.repeat, {}}, b.ms);
    });
    EXPECT_EQ(r.clicked, c.clicks) << c.what;
  }
  b.s.ctx.request_action(b.seen.id, access::actions::Click{});
  EXPECT_TRUE(b.step().clicked) << "the accessibility click";
  EXPECT_FALSE(b.step().clicked) << "a quiet frame";
}

TEST(Button, ADisabledButtonNeverClicksNorTakesFocus) {
  OneButton b;
  b.enabled = false;
  b.s.settle(0, b.build);
  ASSERT_TRUE(b.seen.rect);
  Response r = b.step([&] { b.s.click_at(b.centre(), b.ms); });
  EXPECT_FALSE(r.clicked || r.focused || r.hovered || r.pressed);
  r = b.step([&] {
    b.s.key(input::NamedKey::Tab, b.ms);
    b.s.key(input::NamedKey::Enter, b.ms);
  });
  // Space arrives one frame after Tab, so focus taken through Tab would show by now.
  r = b.step([&] { b.s.key(input::NamedKey::Space, b.ms); });
  EXPECT_FALSE(r.clicked || r.focused);
  const frame::Node& n = b.s.node(r.id.value);
  EXPECT_TRUE(n.state.disabled) << "resolved in the disabled state";
  EXPECT_FALSE(n.focusable);
  EXPECT_TRUE(n.access->disabled);
}

TEST(Button, NodesNamesAndIds) {
  WidgetScreen s;
  Id site{};
  std::vector<Response> r;
  s.frame(0, [&](Ui& ui) {
    // A frame may take several passes; clearing keeps exactly the last pass's five responses,
    // which the indices below rely on.
    r.clear();
    // All five buttons share this one location, so their ids can differ only by key and repeat
    // count.
    const auto here = std::source_location::current();
    site = ui.scope_child_id(here);
    r.push_back(ui.button("", here).icon(cross()).name("Close").show());
    r.push_back(ui.button("", here)
                    .icon(cross())
                    .style([](style::Style st) { return st.with_min_width(40); })
                    .show());
    r.push_back(ui.button("", here).show());
    r.push_back(ui.button("X", here).name("Close").muted().danger().selected(true).show());
    r.push_back(ui.button("A long caption", here).wrap(true).show());
  });
  // Icon-only: the base look from the tokens, under the own style; keyed by the name.
  const frame::Node& icon_only = s.node(r[0].id.value);
  EXPECT_EQ(r[0].id, Id::with(site, "Close"));
  EXPECT_EQ(icon_only.style->min_width, 24);
  EXPECT_EQ(icon_only.style->padding, (style::Sides{2, 2, 2, 2}));
  ASSERT_EQ(icon_only.children.size(), 1u) << "the icon, no caption node";
  EXPECT_EQ(s.children(r[0].id)[0]->kind.builtin(), style::WidgetKind::Icon);
  // The own style replaces just what it sets: the minimum width goes from 24 to 40 while the
  // padding of 2 stays.
  EXPECT_EQ(s.node(r[1].id.value).style->min_width, 40) << "the own style wins";
  EXPECT_EQ(s.node(r[1].id.value).style->padding, (style::Sides{2, 2, 2, 2}));

  // Without caption and name the key is the empty text; the third is its repeat.
  EXPECT_EQ(r[1].id, Id::with(site, ""));
  EXPECT_EQ(r[2].id, repeated_id(Id::with(site, ""), 1));
  EXPECT_TRUE(s.node(r[2].id.value).children.empty());
  EXPECT_EQ(s.node(r[2].id.value).access->name, std::nullopt);

  const frame::Node& x = s.node(r[3].id.value);
  // The caption is preferred as the key and the name serves only when the caption is empty: this
  // id comes from "X", though the accessible name is "Close".
  EXPECT_EQ(r[3].id, Id::with(site, "X"));
  EXPECT_EQ(x.access->name, "Close");
  EXPECT_EQ(x.access->role, access::AccessRole::Button);
  EXPECT_EQ(x.access->actions, (std::vector<access::Action>{access::actions::Click{}}));
  // `muted` was called before `danger`, and the later call decides the variant.
  EXPECT_EQ(x.variant, style::Variant("danger"));
  EXPECT_TRUE(x.access->selected && x.state.selected);
  const frame::Node* caption = s.children(r[3].id)[0];
  EXPECT_EQ(caption->kind.builtin(), style::WidgetKind::Plain);
  EXPECT_FALSE(std::get<frame::content::Text>(caption->content).wrap);

  const frame::Node* wrapped = s.children(r[4].id)[0];
  EXPECT_TRUE(std::get<frame::content::Text>(wrapped->content).wrap);
  EXPECT_EQ(wrapped->style->text_align, tovu_ui::style::TextAlign::Center)
      << "wrapped lines are centred";
}

TEST(Button, AWrappingCaptionBreaksWithinTheButtonsWidth) {
  WidgetScreen s;
  Id wrapped{}, single{};
  auto build = [&](Ui& ui) {
    // Both buttons get the same caption and width, leaving `wrap` as the only difference.
    auto narrow = [](style::Style st) { return st.with_width(layout::Size::fixed(90)); };
    wrapped = ui.button("Install the selected version").wrap(true).style(narrow).show().id;
    single = ui.button("Install the selected version").style(narrow).show().id;
  };
  s.settle(0, build);
  const tovu_text::layout::TextLayout* w = s.text_layout(s.children(wrapped)[0]->id);
  const tovu_text::layout::TextLayout* o = s.text_layout(s.children(single)[0]->id);
  ASSERT_TRUE(w && o);
  // The exact number of lines depends on the font, so the check asks only for more than one.
  EXPECT_GT(w->lines().size(), 1u);
  EXPECT_EQ(o->lines().size(), 1u);
}

}  // namespace
}  // namespace tovu_ui::widget
