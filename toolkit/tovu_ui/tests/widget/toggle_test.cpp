/*
 * Drives a toggle through timed frames with simulated pointer and key input, then checks the bound
 * bool, the reported change, the knob position and the nodes it builds. ToggleScreen owns the
 * value the widget edits and rebuilds the widget in at, which keeps one changed flag for each pass
 * of that frame. A test calls start first, because the rectangles are placed under ids that come
 * from the first response. Input is queued with a time, and the next at builds the frame that
 * reacts to it.
 */
#include "tovu_ui/widget/toggle.h"

#include "tovu_ui/widget/choice_access.h"

#include <gtest/gtest.h>

#include "tovu_ui/tests/widget/choice_screen.h"

namespace tovu_ui::widget {
namespace {

using testing::ChoiceScreen;
using ui::Ui;
using testing::NamedKey;

// One toggle laid out at (0, 0, 100, 24) with its track at (0, 0, 40, 24): centre x = 20.
struct ToggleScreen : ChoiceScreen {
  bool on = false;
  bool enabled = true;
  std::string label = "Wi-Fi";
  Response response;
  // One entry per build pass of the latest frame, so a frame built twice leaves two.
  std::vector<bool> changes;

  void build(Ui& ui) {
    response = ui.toggle(on, label).enabled(enabled).show();
    changes.push_back(response.changed);
  }
  Id id() const { return response.id; }
  // Mixes the same key into the toggle's id as the widget does; if the two differ, the track's
  // rectangle is placed under an id no node has.
  Id track() const { return key_mix(response.id, "toggle track"); }
  // The first frame exists only to learn the toggle's id, which place needs; the second runs with
  // both rectangles in place.
  void start(int ms = 0) {
    at(ms);
    place(id(), Rect::from_xywh(0, 0, 100, 24));
    place(track(), Rect::from_xywh(0, 0, 40, 24));
    at(ms + 1);
  }
  void at(int ms) {
    changes.clear();
    frame(ms, [&](Ui& ui) { build(ui); });
  }
  // The leading spacer's width is the knob's progress p: 0 at the off end, 1 at the on end.
  float knob() {
    const frame::Node& leading = child(track(), 0);
    return leading.style->width.value;
  }
};

TEST(Toggle, ClickEnterAndSpaceFlipOnceEvenInAFrameBuiltTwice) {
  enum class By { Click, Enter, Space };
  for (By by : {By::Click, By::Enter, By::Space}) {
    ToggleScreen s;
    s.start();
    if (by == By::Click) {
      s.click_at({60, 12}, 10);  // on the label side: anywhere on the toggle counts
    } else {
      s.focus(s.id());
      s.key(by == By::Enter ? NamedKey::Enter : NamedKey::Space, 10);
    }
    // The first pass consumes the input and flips the value; the second pass of the same frame
    // must find nothing left to act on, hence {true, false}.
    s.at(10);
    EXPECT_TRUE(s.on) << static_cast<int>(by);
    EXPECT_EQ(s.changes, (std::vector<bool>{true, false})) << "the pass that flipped it reports it";
    // A later frame without input must not replay the flip.
    s.at(20);
    EXPECT_TRUE(s.on);
    EXPECT_EQ(s.changes, (std::vector<bool>{false, false}));
  }
}

TEST(Toggle, AHeldSpaceFlipsOnlyOnce) {
  ToggleScreen s;
  s.start();
  s.focus(s.id());
  s.key(NamedKey::Space, 10);
  s.at(10);
  for (int ms = 40; ms < 200; ms += 30) {
    s.held_key(NamedKey::Space, ms);
    s.at(ms);
  }
  EXPECT_TRUE(s.on);
}

TEST(Toggle, ADragSetsTheSideOfTheTrackCentreItWasReleasedOn) {
  struct Case {
    const char* what;
    bool before;
    std::vector<float> path;  // pressed at the first x, dragged through the rest
    bool after;
    bool changed;
  };
  // The centre is x = 20 and only a release beyond it means on. So 30 ends on and 12 ends off,
  // while 20 itself turns an on toggle off and leaves an off toggle as it was.
  const Case cases[] = {
      {"off, dragged past the centre", false, {5, 30}, true, true},
      {"off, past and back", false, {5, 30, 12}, false, false},
      {"exactly on the centre is off", true, {35, 20}, false, true},
      {"on, released on its own side", true, {35, 26}, true, false},
      {"on the centre while off changes nothing", false, {5, 20}, false, false},
  };
  for (const Case& c : cases) {
    ToggleScreen s;
    s.on = c.before;
    s.start();
    s.press({c.path[0], 12}, 10);
    s.at(10);
    int ms = 20;
    // Each point gets its own frame 10 ms apart, and ms ends one step past the last move: {5, 30,
    // 12} is pressed at 10, moved at 20 and 30, and released at 40.
    for (std::size_t i = 1; i < c.path.size(); ++i, ms += 10) {
      s.move({c.path[i], 12}, ms);
      s.at(ms);
    }
    s.release({c.path.back(), 12}, ms);
    s.at(ms);
    EXPECT_EQ(s.on, c.after) << c.what;
    // The list holds only the release frame's passes, so front is the pass that takes the release.
    EXPECT_EQ(s.changes.front(), c.changed) << c.what;
  }
}

TEST(Toggle, KnobSlidesOverTheFirstMotionDurationOrJumpsUnderReducedMotion) {
  ToggleScreen s;
  s.start();
  EXPECT_EQ(s.knob(), 0) << "a toggle first shown rests at its end";
  s.click_at({10, 12}, 100);
  // The frame that takes the click starts the slide, so the knob is still at 0; 150 is half of the
  // 100 ms and 200 its end.
  s.at(100);
  EXPECT_EQ(s.knob(), 0);
  s.at(150);
  const float half = s.knob();
  EXPECT_GT(half, 0.5f) << "ease-out is past halfway at half time";
  EXPECT_LT(half, 1.0f);
  s.at(200);
  EXPECT_EQ(s.knob(), 1);
  EXPECT_EQ(s.child(s.track(), 2).style->width.value, 0) << "the trailing spacer takes 1 - p";

  // A change from outside animates as well; reduced motion jumps.
  s.on = false;
  // Set before the frame that first sees the new value, so that frame already shows the knob at 0.
  s.state().reduced_motion = true;
  s.at(300);
  EXPECT_EQ(s.knob(), 0);
}

TEST(Toggle, DisabledIgnoresAllInput) {
  ToggleScreen s;
  s.enabled = false;
  s.start();
  s.click_at({10, 12}, 10);
  s.at(10);
  // On an enabled toggle this drag would end on, since 35 lies past the centre.
  s.press({5, 12}, 20);
  s.at(20);
  s.move({35, 12}, 30);
  s.at(30);
  s.release({35, 12}, 40);
  s.at(40);
  EXPECT_FALSE(s.on);
  EXPECT_EQ(s.changes.front(), false);
  EXPECT_TRUE(s.node(s.id().value).state.disabled);
  EXPECT_TRUE(s.node(s.id().value).access->disabled);
}

TEST(Toggle, NodesAndDescription) {
  ToggleScreen s;
  s.on = true;
  s.start();
  const frame::Node& toggle = s.node(s.id().value);
  EXPECT_EQ(toggle.kind.builtin(), style::WidgetKind::Toggle);
  EXPECT_EQ(toggle.access->role, access::AccessRole::Toggle);
  EXPECT_EQ(toggle.access->name, "Wi-Fi");
  EXPECT_EQ(toggle.access->actions, (std::vector<access::Action>{access::actions::Toggle{}}));
  EXPECT_EQ(toggle.access->other_optional_states[0], true);
  // The track and the label; the track in turn holds a spacer, the thumb and a second spacer.
  ASSERT_EQ(toggle.children.size(), 2u);
  const frame::Node& track = s.node(s.track().value);
  EXPECT_EQ(track.kind.builtin(), style::WidgetKind::ToggleTrack);
  EXPECT_TRUE(track.access->selected && track.state.selected);
  EXPECT_EQ(s.child(s.track(), 1).kind.builtin(), style::WidgetKind::ToggleThumb);
  EXPECT_TRUE(s.child(s.track(), 1).state.selected);
  EXPECT_EQ(s.child(s.id(), 1).kind.builtin(), style::WidgetKind::Label);

  // An empty label adds no text node; the name falls back to the empty label.
  ToggleScreen quiet;
  quiet.label = "";
  quiet.start();
  EXPECT_EQ(quiet.node(quiet.id().value).children.size(), 1u);
  EXPECT_EQ(quiet.node(quiet.id().value).access->name, "");
}

}  // namespace
}  // namespace tovu_ui::widget
