/*
 * Checks when a tooltip opens and closes, where its panel goes and what it tells assistive
 * technology, by moving a simulated pointer through timed frames. TooltipScreen builds two anchors
 * per frame and attaches a tooltip to each; a panel counts as shown when its node is in the
 * retained tree. The usual path is a frame at 0, a move with a frame at the same time, then a
 * frame after the 600 ms wait. Other tests cover a disabled button and a modal that covers the
 * anchor.
 */
#include "tovu_ui/widget/tooltip.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_support/alloc_counter.h"
#include "tovu_ui/tests/widget/choice_screen.h"
#include "tovu_ui/tests/widget/float_screen.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/modal.h"

namespace tovu_ui::widget {
namespace {

using testing::ChoiceScreen;
using ui::Ui;

constexpr std::uint64_t kFirst = 1;
constexpr std::uint64_t kSecond = 2;

// Two hover-sensing anchors side by side, each with a tooltip; the panels measure 100 x 30.
struct TooltipScreen : ChoiceScreen {
  Rect first = Rect::from_xywh(300, 300, 100, 20);
  Rect second = Rect::from_xywh(420, 300, 100, 20);
  FrameOutput out;

  TooltipScreen() {
    // With a single pass as the norm, a second pass in out.passes must have been asked for by the
    // tooltip.
    build_twice = false;
    place(Id{kFirst}, first);
    place(Id{kSecond}, second);
    // Only the size of this rectangle matters to the tests; the panel's position is read from its
    // pin.
    place(panel(kFirst), Rect::from_xywh(0, 0, 100, 30));
    place(panel(kSecond), Rect::from_xywh(0, 0, 100, 30));
  }
  // Must mix the same key as the widget does, or shown would look for a node that never exists.
  static Id panel(std::uint64_t anchor) { return key_mix(Id{anchor}, "tooltip"); }
  void at(int ms) {
    out = frame(ms, [&](Ui& ui) {
      Senses hover;
      hover.hover = true;
      Response a = ui::testing::node(ui, kFirst, hover).show();
      ui.tooltip_for(a, "Opens the instance folder");
      Response b = ui::testing::node(ui, kSecond, hover).show();
      ui.tooltip_for(b, "Second");
    });
  }
  bool shown(std::uint64_t anchor) { return retained().index_of(panel(anchor)).has_value(); }
  const frame::Node& shown_panel(std::uint64_t anchor) { return node(panel(anchor).value); }
};

TEST(Tooltip, DescribesTheAnchorInEveryFrame) {
  TooltipScreen s;
  s.at(0);
  // The description is set without any hover, so it doesn't depend on the panel being open.
  EXPECT_EQ(s.node(kFirst).access->description, "Opens the instance folder");
  EXPECT_FALSE(s.shown(kFirst));
}

TEST(Tooltip, OpensAfterARestWhichAMoveOfMoreThanFourPixelsRestarts) {
  TooltipScreen s;
  s.at(0);
  s.move({350, 310}, 100);
  s.at(100);
  // 599 ms after the pointer came to rest, one short of the wait.
  s.at(699);
  EXPECT_FALSE(s.shown(kFirst));
  s.move({354, 310}, 700);  // within 4 px: the rest goes on
  s.at(700);
  EXPECT_TRUE(s.shown(kFirst));
  EXPECT_EQ(s.out.passes, 2) << "the first showing measures in a discarded pass";

  TooltipScreen t;
  t.at(0);
  t.move({350, 310}, 100);
  t.at(100);
  t.move({355, 310}, 500);  // 5 px: the wait starts again
  t.at(500);
  // 900 ms after the pointer arrived but only 500 after the restart; the tooltip is due at 500 +
  // 600 = 1100.
  t.at(1000);
  EXPECT_FALSE(t.shown(kFirst));
  t.at(1100);
  EXPECT_TRUE(t.shown(kFirst));
}

TEST(Tooltip, GoneInTheFirstFrameNothingIsHoveredAndWarmForTheNextAnchor) {
  TooltipScreen s;
  s.at(0);
  s.move({350, 310}, 100);
  s.at(100);
  s.at(700);
  ASSERT_TRUE(s.shown(kFirst));
  // y = 500 is below both anchors, which end at 320.
  s.move({350, 500}, 800);
  s.at(800);
  EXPECT_FALSE(s.shown(kFirst));
  s.move({450, 310}, 1000);  // 0.2 s after the first closed
  s.at(1000);
  EXPECT_TRUE(s.shown(kSecond)) << "opens at once";
}

// A tooltip kept past the text it was made from still describes its anchor with that text; a
// tooltip's copy of a text of usual length allocates nothing.
TEST(Tooltip, KeepsACopyOfItsText) {
  TooltipScreen s;
  const std::string long_text(200, 'x');
  // Starts at a failing value, so the check can't pass if the counted block never runs.
  std::size_t allocations = 1;
  s.frame(0, [&](Ui& ui) {
    Senses hover;
    hover.hover = true;
    const Response a = ui::testing::node(ui, kFirst, hover).show();
    const Response b = ui::testing::node(ui, kSecond, hover).show();
    // Declared outside the inner block so that both tooltips outlive the strings they were made
    // from.
    std::optional<Tooltip> kept;
    std::optional<Tooltip> kept_long;
    {
      std::string text = "Starts the game with every mod of this instance";
      // Starts after text is built and is read before other is made, so only the tooltip's own
      // copy is counted.
      test_support::AllocationCounter counter;
      kept.emplace(ui.tooltip_for(a, text));
      allocations = counter.count();
      std::string other = long_text;
      kept_long.emplace(ui.tooltip_for(b, other));
      // Overwrites the characters at the same length, so a tooltip that merely pointed at the
      // string would now describe its anchor with question marks.
      text.assign(text.size(), '?');
      other.assign(other.size(), '?');
    }
  });
  EXPECT_EQ(s.node(kFirst).access->description, "Starts the game with every mod of this instance");
  EXPECT_EQ(s.node(kSecond).access->description, long_text);
  EXPECT_EQ(allocations, 0u);
}

TEST(Tooltip, PanelSitsCentredAboveOrBelowAtTheTopOfTheWindow) {
  struct Case {
    Rect anchor;
    Vec2 at;
  };
  // The placement gap is 4 px in the dark theme.
  const Case cases[] = {
      {Rect::from_xywh(300, 300, 100, 20), {300, 266}},
      {Rect::from_xywh(300, 0, 100, 20), {300, 24}},
  };
  // The 100 x 30 panel is as wide as the anchor, so centring gives x = 300. Above, it starts at
  // 300 - 4 - 30 = 266. For the anchor at the window's top that would be -34, so it goes below, at
  // 0 + 20 + 4 = 24.
  for (const Case& c : cases) {
    TooltipScreen s;
    s.first = c.anchor;
    // Replaces the rectangle the constructor placed; changing first alone would leave the anchor
    // where it was.
    s.place(Id{kFirst}, c.anchor);
    s.at(0);
    s.move(c.anchor.center(), 100);
    s.at(100);
    s.at(700);
    ASSERT_TRUE(s.shown(kFirst));
    const frame::Node& panel = s.shown_panel(kFirst);
    ASSERT_TRUE(panel.style->pin);
    EXPECT_EQ(panel.style->pin->offset_x, c.at.x);
    EXPECT_EQ(panel.style->pin->offset_y, c.at.y);
    EXPECT_EQ(panel.layer, kTooltipLayer);
    EXPECT_EQ(panel.kind.builtin(), style::WidgetKind::Tooltip);
    EXPECT_EQ(panel.access->role, access::AccessRole::Tooltip);
    EXPECT_EQ(panel.access->name, "Opens the instance folder");
    EXPECT_TRUE(panel.access->actions.empty());
    EXPECT_EQ(s.child(panel.id, 0).kind.builtin(), style::WidgetKind::Label);
  }
}

TEST(Tooltip, WrapsAt320PixelsOrTheRoomOfASmallWindow) {
  struct Case {
    float window_width;
    float max_width;
  };
  // The window's margin is 8 px on each side in the dark theme.
  for (Case c : {Case{800, 320}, Case{300, 284}}) {
    // At 800 wide the room is 800 - 2 * 8 = 784, so the limit of 320 applies; at 300 wide the room
    // of 300 - 16 = 284 is smaller and wins.
    TooltipScreen s;
    s.viewport = Rect::from_xywh(0, 0, c.window_width, 600);
    // Moved left so that the anchor fits inside the 300 px window too.
    s.first = Rect::from_xywh(10, 300, 100, 20);
    s.place(Id{kFirst}, s.first);
    s.at(0);
    s.move({50, 310}, 100);
    s.at(100);
    s.at(700);
    ASSERT_TRUE(s.shown(kFirst));
    EXPECT_EQ(s.shown_panel(kFirst).style->max_width, c.max_width) << c.window_width;
  }
}

TEST(Tooltip, ADisabledButtonStillExplainsItself) {
  ChoiceScreen s;
  s.build_twice = false;
  Response r;
  auto build = [&](Ui& ui) {
    Button play = ui.button("Play").enabled(false);
    play.attachment.tooltip = "The game is already running";
    r = play.show();
  };
  // The button's id is known only after one build, so its rectangle and its panel's are placed
  // between the first two frames.
  s.frame(0, build);
  s.place(r.id, Rect::from_xywh(100, 100, 80, 24));
  s.place(key_mix(r.id, "tooltip"), Rect::from_xywh(0, 0, 120, 30));
  s.frame(1, build);
  s.move({120, 110}, 100);
  s.frame(100, build);
  EXPECT_FALSE(r.hovered) << "a disabled node answers no hover";
  // 600 ms after the move: the tooltip's wait runs on although the response reports no hover.
  s.frame(700, build);
  EXPECT_TRUE(s.retained().index_of(key_mix(r.id, "tooltip")).has_value());
}

}  // namespace
}  // namespace tovu_ui::widget

namespace tovu_ui::widget {
namespace {

// A modal opened while the pointer rests on a tooltip's anchor covers the anchor: the tooltip
// closes in the frame the modal opens and does not come back while the pointer stays; one
// anchored inside the modal still opens.
TEST(Tooltip, AModalOpenedOverTheAnchorClosesIt) {
  constexpr Id kAnchor{0xA1}, kInside{0x1D};
  const Rect anchor_at = Rect::from_xywh(300, 300, 100, 20);
  struct Case {
    int opens_at;  // ms
    bool shown_before;
  };
  // Open when the modal comes; only resting when it comes.
  for (const Case c : {Case{800, true}, Case{300, false}}) {
    // The pointer arrives at 100. With the modal at 800 the frame before it is at 790, after 690
    // ms of rest, so the tooltip is open; with the modal at 300 it is at 290, after only 190 ms,
    // so it is not.
    testing::FloatScreen s;
    bool open = false;
    auto build = [&](Ui& ui) {
      Senses hover;
      hover.hover = true;
      ui.tooltip_for(testing::box(ui, kAnchor, anchor_at, hover), "Browse the mods");
      ui.modal(open).with_title("Mods").show([&](Ui& inner) {
        inner.tooltip_for(testing::block(inner, kInside, 120, 30, hover), "Inside");
      });
    };
    auto tooltip_shown = [&](Id anchor) { return s.built(key_mix(anchor, "tooltip")); };
    s.frame(0, build);
    s.move_to(anchor_at.center(), 100);
    s.frame(100, build);
    s.frame(c.opens_at - 10, build);
    EXPECT_EQ(tooltip_shown(kAnchor), c.shown_before) << c.opens_at;
    open = true;
    s.frame(c.opens_at, build);
    EXPECT_FALSE(tooltip_shown(kAnchor)) << c.opens_at;
    // Both frames come later than the 600 ms wait, so an anchor that still counted as hovered
    // under the modal would have opened its tooltip again.
    for (int ms : {c.opens_at + 700, c.opens_at + 1400}) {
      s.frame(ms, build);
      EXPECT_FALSE(tooltip_shown(kAnchor)) << ms;
    }
    // Read once the modal has been laid out, since the block inside it has no position before
    // that.
    const Vec2 inside = s.center(kInside);
    s.move_to(inside, 3000);
    s.frame(3000, build);
    s.frame(3700, build);
    EXPECT_TRUE(tooltip_shown(kInside)) << c.opens_at;
  }
}

}  // namespace
}  // namespace tovu_ui::widget
