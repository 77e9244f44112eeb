/*
 * Runs a split with two panes through frames and checks where its handle ends up after keys,
 * drags, double clicks and an accessibility action. The position lives either in the caller's
 * float as pixels or in the context's memory as a fraction, and the tests read whichever one they
 * chose. Input is queued first and applied by the next frame that builds the split.
 */
#include "tovu_ui/widget/split.h"

#include <gtest/gtest.h>

#include "scroll_fixture.h"

namespace tovu_ui::widget {
namespace {

using namespace testing;  // NOLINT

constexpr Id kSplit{400};

// The split is 606 px wide and its handle 6 px, which leaves 600 px for the panes. Fractions in
// the tests are therefore pixels over 600.
struct SplitScreen : Screen {
  float position = 200;
  bool bound = false;  // pixels in `position`, else a remembered fraction
  float min_first = 24;
  std::optional<float> initial;
  Response response;
  split::HandleValue value;

  SplitScreen() {
    place(kSplit, Rect::from_xywh(0, 0, 606, 400));
    place(split::handle_id(kSplit), Rect::from_xywh(200, 0, 6, 400));
  }
  FrameOutput build(int ms) {
    return frame(ms, [&](ui::Ui& ui) {
      Split sp(ui, kSplit, bound ? &position : nullptr, !bound);
      sp = std::move(sp).min_sizes(min_first, 24);
      if (initial) sp = std::move(sp).initial(*initial);
      // The order is fixed: begin(), fill the first pane, call second() for the other, then end(),
      // which consumes the open split and gives the response.
      OpenSplit open = std::move(sp).begin();
      value = open.value;
      leaf(open.first, Id{1});
      leaf(open.second(), Id{2});
      response = std::move(open).end();
    });
  }
  // Dereferences the stored position, so a frame without a bound float must have run first.
  float remembered() {
    auto s = ctx.shared().borrow_mut();
    return *s->memory.get_or_default<split::SplitMemory>(split::memory_id(kSplit)).position;
  }
  // Builds a frame after focusing, so that keys sent later find the handle already focused.
  void focus_handle(int ms) {
    focus(split::handle_id(kSplit));
    build(ms);
  }
};

TEST(Split, TheFirstFrameSharesHalfAndHalf) {
  SplitScreen s;
  s.build(0);
  EXPECT_EQ(s.remembered(), 0.5f);
  EXPECT_FALSE(s.response.changed);
  const frame::Node* first = s.node(Id::with(kSplit, "first pane"));
  const frame::Node* second = s.node(Id::with(kSplit, "second pane"));
  EXPECT_EQ(first->style->width, layout::Size::fraction(0.5f));
  EXPECT_EQ(second->style->width, layout::Size::fraction(0.5f));
}

TEST(Split, KeysStepAndGoToTheMinimums) {
  input::Modifiers none{};
  struct Case {
    const char* name;
    std::vector<NamedKey> keys;
    float want;  // fraction of 600
  };
  // A step is 8 px from the middle at 300, giving 308 or 292. Home stops at the 24 px minimum of
  // the first pane, End at 600 - 24 = 576 to keep the second pane's.
  const Case cases[] = {
      {"Right", {NamedKey::ArrowRight}, 308.0f / 600},
      {"Left", {NamedKey::ArrowLeft}, 292.0f / 600},
      {"both arrows cancel", {NamedKey::ArrowLeft, NamedKey::ArrowRight}, 0.5f},
      {"Home", {NamedKey::Home}, 24.0f / 600},
      {"End", {NamedKey::End}, 576.0f / 600},
  };
  for (const Case& c : cases) {
    SplitScreen s;
    s.build(0);
    s.focus_handle(16);
    EXPECT_EQ(s.value.value, 0.5f);
    EXPECT_FLOAT_EQ(s.value.min, 0.04f);
    EXPECT_FLOAT_EQ(s.value.max, 0.96f);
    EXPECT_FLOAT_EQ(s.value.step, 8.0f / 600);
    for (NamedKey k : c.keys) s.key(k, 20, none);
    std::vector<bool> seen;
    s.frame(32, [&](ui::Ui& ui) {
      // No minimums are set here, so Home and End reaching 24 and 576 also fixes the defaults.
      Split sp(ui, kSplit, nullptr, true);
      OpenSplit open = std::move(sp).begin();
      s.response = std::move(open).end();
      // Asked after the split has ended: a key it used must no longer be visible to widgets built
      // later.
      for (NamedKey k : c.keys) seen.push_back(ui.key_pressed_or_repeated(k));
    });
    EXPECT_FLOAT_EQ(s.remembered(), c.want) << c.name;
    EXPECT_EQ(s.response.changed, c.want != 0.5f) << c.name;
    for (bool b : seen) EXPECT_FALSE(b) << c.name << ": claimed";
  }
}

TEST(Split, DraggingMovesByThePointerWithinTheMinimums) {
  // The pointer travels 253 - 203 = 50 px, so 200 becomes 250. With a first minimum of 360 that is
  // too small and the position is raised to 360.
  for (float min_first : {24.0f, 360.0f}) {
    SplitScreen s;
    s.bound = true;
    s.min_first = min_first;
    s.build(0);
    s.build(16);
    s.press({203, 100}, 20);
    s.event(input::PointerMoved{{243, 100}}, 21);
    s.event(input::PointerMoved{{253, 100}}, 22);
    s.build(32);
    EXPECT_EQ(s.position, min_first == 24 ? 250 : 360);
    EXPECT_TRUE(s.response.changed);
    s.release({253, 100}, 40);
    s.build(48);
    EXPECT_FALSE(s.response.changed);
  }
}

TEST(Split, ADoubleClickRestoresTheFirstPosition) {
  for (std::optional<float> initial : {std::optional<float>{}, std::optional<float>(0.25f)}) {
    SplitScreen s;
    s.initial = initial;
    s.build(0);
    s.focus_handle(16);
    // Moves the handle away from its first position, so the double click has something to restore.
    s.key(NamedKey::Home, 20);
    s.build(32);
    s.click({203, 100}, 1000);
    s.click({203, 100}, 1050);
    s.build(1100);
    EXPECT_FLOAT_EQ(s.remembered(), initial.value_or(0.5f));
  }
}

TEST(Split, AnIncreaseWithoutExtentGrowsByAStepInPixels) {
  SplitScreen s;
  s.bound = true;
  // Without rectangles there is no extent to turn a fraction into pixels, so the increment falls
  // back to a step of 8 px: 200 + 8.
  s.placed->boxes.clear();
  s.ctx.request_action(split::handle_id(kSplit), access::actions::Increment{});
  s.build(0);
  EXPECT_EQ(s.position, 208);
}

TEST(Split, TheHandleLineIsThinWhenIdleAndThickWhenActive) {
  auto line_width = [](SplitScreen& s) {
    // Expects the handle's first drawing command to be a filled rectangle; std::get throws if it
    // becomes another kind of command or shape.
    const auto& content =
        std::get<frame::content::Drawing>(s.node(split::handle_id(kSplit))->content);
    const auto& fill = std::get<tovu_gfx::cmd::Fill>(content.list.commands.at(0));
    return std::get<Rect>(fill.shape).width();
  };
  SplitScreen s;
  s.build(0);
  s.build(16);
  EXPECT_EQ(line_width(s), 1);
  // Focus alone counts as active; no pointer is involved.
  s.focus_handle(32);
  s.build(48);
  EXPECT_EQ(line_width(s), 3);
}

}  // namespace
}  // namespace tovu_ui::widget
