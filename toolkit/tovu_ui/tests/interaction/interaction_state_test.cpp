/*
 * Feeds timed input events to an InteractionState and checks what it reports: per-node facts,
 * hover, press, drag, pan, focus requests and claimed keys. Most tests build a Script, which owns
 * the input state, the interaction state, the overlays and a fixed tree of hit targets; each event
 * goes to the input state first and then to the interaction state, which reads the other three.
 * Facts belong to one frame, while press, drag and focus carry over into the next. Focus changes
 * are only requested by events and take effect when end_frame() is given the focusable ids. The
 * later tests skip the events and set state directly, to pin down response filtering, shortcut
 * matching and the settling of focus.
 */
#include "tovu_ui/interaction/interaction_state.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <random>
#include <tuple>
#include <variant>
#include <vector>

namespace tovu_ui::interaction {
namespace {

namespace input = tovu_core::input;
using input::NamedKey;
using input::TimedEvent;
using input::TouchPhase;
using std::chrono::milliseconds;

constexpr Id kButton{1}, kDraggable{2}, kArea{3}, kItem{4}, kMoving{5}, kInMoving{6},
    kBackground{7};
// Neither id has a target in screen(); they occur only in overlay records and in the lists of
// dismissed ids.
constexpr Id kPopup{100}, kModal{101};

// Fields not set here keep their defaults; screen() fills in layer, motion, offsets and scroll
// parent where a test depends on them.
HitTarget target(Id id, Rect r, Senses senses) {
  HitTarget t;
  t.id = id;
  t.shape = RoundedRect::make(r, 0);
  t.senses = senses;
  return t;
}

// A small screen: a focusable button, a draggable bar, a vertical list at rest whose rows can
// be dragged, and a second list that is still coasting.
HitTestTree screen() {
  // Covers the whole screen and senses only hover, so a pointer beside the widgets still hovers
  // something that can take neither a click nor a wheel.
  HitTarget background = target(kBackground, Rect::from_xywh(0, 0, 1000, 1000), {.hover = true});
  background.layer = 0;
  HitTarget area =
      target(kArea, Rect::from_xywh(200, 0, 200, 400), {.click = true, .scroll = true});
  area.motion = ScrollMotion::Rest;
  // There is room to scroll vertically only. This is what makes a sideways touch on a row a drag
  // of the row and not a pan of the list.
  area.max_offset = {0, 500};
  HitTarget item = target(kItem, Rect::from_xywh(200, 0, 200, 50), {.click = true, .drag = true});
  // Links the row to its list, so that a wheel, pinch or vertical touch pan over the row can reach
  // the list.
  item.scroll_parent = kArea;
  HitTarget moving = target(kMoving, Rect::from_xywh(500, 0, 200, 400), {.scroll = true});
  // While the list is moving, a touch on a row inside it presses the list and not the row;
  // kInMoving exists to show that.
  moving.motion = ScrollMotion::Moving;
  moving.max_offset = {0, 500};
  moving.offset = {0, 200};
  HitTarget in_moving = target(kInMoving, Rect::from_xywh(500, 0, 200, 50), {.click = true});
  in_moving.scroll_parent = kMoving;
  return HitTestTree({
      background,
      target(kButton, Rect::from_xywh(0, 0, 100, 40),
             {.click = true, .hover = true, .focus = true}),
      target(kDraggable, Rect::from_xywh(0, 100, 100, 40), {.click = true, .drag = true}),
      area,
      item,
      moving,
      in_moving,
  });
}

// A script step that closes the current frame and begins another, so facts gathered before it are
// no longer seen by the check.
struct NextFrame {};
using Step = std::variant<TimedEvent, NextFrame>;

// Events with times go through the input state first, as the pass cycle sends them.
struct Script {
  InputState in;
  InteractionState state;
  overlay::OverlayState overlays;
  HitTestTree targets = screen();

  // Both states must begin the frame together. Facts start afresh here, but an ongoing press or
  // drag survives, so a drag can span several frames.
  void frame() {
    in.begin_frame();
    state.begin_frame();
  }
  // The order matters: apply_event() is handed the input state as it stands after this same event,
  // including the held modifiers and the last press.
  void send(const TimedEvent& e) {
    in.apply(e);
    state.apply_event(e.event, e.time, in, targets, overlays);
  }
  // Begins a frame before the first step and none after the last, so the caller sees the facts of
  // the final frame. Calling it again on the same Script continues with the press and focus left
  // by the earlier run.
  void run(const std::vector<Step>& steps) {
    frame();
    for (const Step& s : steps) {
      if (const auto* e = std::get_if<TimedEvent>(&s)) {
        send(*e);
      } else {
        // Passes the time of the last press, or zero when there was none, so a frame boundary adds
        // no holding time by itself. Only the times on events, such as those from tick(), bring a
        // long press nearer.
        state.update_time(in.last_press.time.value_or(Duration{}));
        frame();
      }
    }
  }
  // Asking for a fact can create an empty one. Tests that need to show that no fact was left look
  // at state.facts directly.
  const Response& fact(Id id) { return state.fact(id); }
};

TimedEvent at(int ms, input::Event e) {
  return {std::move(e), milliseconds(ms)};
}
Step down(int ms, Vec2 p, PointerButton b = PointerButton::primary()) {
  return at(ms, input::PointerPressed{b, p});
}
Step up(int ms, Vec2 p, PointerButton b = PointerButton::primary()) {
  return at(ms, input::PointerReleased{b, p});
}
Step move(int ms, Vec2 p) {
  return at(ms, input::PointerMoved{p});
}
// The touch always has id 9, so a test can bring in a second finger by sending a different id, as
// the one with id 4 does.
Step touch(int ms, TouchPhase phase, Vec2 p) {
  return at(ms, input::Touch{9, p, phase});
}
// A modifier change moves no pointer and presses nothing, yet still carries its time into
// apply_event(). It also resets the held modifiers to their defaults, so it does not suit a script
// that is holding one.
Step tick(int ms) {
  return at(ms, input::ModifiersChanged{});
}  // lets time pass

// Each case runs on a new Script, and its check sees only the last frame's facts, so a NextFrame
// step decides which events count.
TEST(Pointer, ScriptedPressesDragsPansAndTouches) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::function<void(Script&)> check;
  };
  // Points used below: (10, 10) is on the button, (10, 110) on the draggable bar, (300, 30) on the
  // row in the resting list, (300, 300) on that list below its row, (600, 20) on the row in the
  // coasting list, and (150, 10) on the background.
  const Case cases[] = {
      {"6 px after a press is still slop",
       {down(0, {10, 110}), move(10, {16, 110})},
       [](Script& s) {
         // The pointer went from x 10 to x 16, exactly 6 px. The limit has to be passed, not just
         // reached, so no drag exists yet.
         EXPECT_FALSE(s.fact(kDraggable).drag_started);
         EXPECT_FALSE(s.state.drag);
         EXPECT_EQ(s.state.hovered, kDraggable);
       }},
      {"6.01 px starts a drag carrying the whole movement",
       {down(0, {10, 110}), move(10, {16.01f, 110})},
       [](Script& s) {
         EXPECT_TRUE(s.fact(kDraggable).drag_started);
         EXPECT_TRUE(s.fact(kDraggable).dragged);
         // The delta counts from the press point, 16.01 - 10, and not from where the slop ended;
         // otherwise the node would lag 6 px behind the pointer.
         EXPECT_FLOAT_EQ(s.fact(kDraggable).drag_delta.x, 6.01f);
       }},
      {"a drag adds each movement and ends without a click on release",
       {down(0, {10, 110}), move(10, {20, 110}), NextFrame{}, move(20, {25, 118}),
        up(30, {25, 118})},
       [](Script& s) {
         // The first 10 px and the start of the drag belong to the earlier frame. This frame holds
         // only the move from (20, 110) to (25, 118), which is (5, 8), and the end.
         const Response& f = s.fact(kDraggable);
         EXPECT_FALSE(f.drag_started);
         EXPECT_TRUE(f.dragged && f.drag_ended);
         EXPECT_EQ(f.drag_delta, (Vec2{5, 8}));
         EXPECT_FALSE(f.clicked);
       }},
      {"a mouse press held 0.5 s is a long press and still clicks",
       {down(0, {10, 10}), move(300, {14, 13}), tick(500), up(600, {14, 13})},
       [](Script& s) {
         // The move to (14, 13) is 4 px across and 3 px down, 5 px in all. That is within the
         // slop, so the press keeps its long press timing and its click.
         EXPECT_TRUE(s.fact(kButton).long_pressed);
         EXPECT_FALSE(s.fact(kButton).secondary_clicked);
         EXPECT_TRUE(s.fact(kButton).clicked);
       }},
      {"0.499 s is not yet a long press",
       {down(0, {10, 10}), tick(499)},
       [](Script& s) { EXPECT_FALSE(s.fact(kButton).long_pressed); }},
      {"a touch long press is a secondary click and gives no click",
       {touch(0, TouchPhase::Started, {10, 10}), tick(500),
        touch(600, TouchPhase::Ended, {10, 10})},
       [](Script& s) {
         // The long press fires at 500 ms with the finger still down. It has already acted as the
         // secondary click, so lifting the finger at 600 ms must not add a primary one.
         EXPECT_TRUE(s.fact(kButton).long_pressed);
         EXPECT_TRUE(s.fact(kButton).secondary_clicked);
         EXPECT_FALSE(s.fact(kButton).clicked);
         // A lifted finger leaves no pointer behind, so hover has to go with it.
         EXPECT_FALSE(s.state.touch || s.state.pointer || s.state.hovered);
       }},
      {"a touch tap clicks",
       {touch(0, TouchPhase::Started, {10, 10}), touch(80, TouchPhase::Ended, {11, 10})},
       [](Script& s) { EXPECT_TRUE(s.fact(kButton).clicked); }},
      {"only the second click of a sequence is a double click",
       {down(0, {10, 10}), up(50, {10, 10}), down(100, {10, 10}), up(150, {10, 10}), NextFrame{},
        down(200, {10, 10}), up(250, {10, 10})},
       [](Script& s) {
         // The second click, at 150 ms, falls in the earlier frame. This frame holds only the
         // third, which counts as a click but does not form another double click with the second.
         EXPECT_TRUE(s.fact(kButton).clicked);
         EXPECT_FALSE(s.fact(kButton).double_clicked);
       }},
      {"the second click of a sequence",
       {down(0, {10, 10}), up(50, {10, 10}), NextFrame{}, down(100, {10, 10}), up(150, {10, 10})},
       [](Script& s) { EXPECT_TRUE(s.fact(kButton).double_clicked); }},
      {"a release off the pressed node does not click",
       {down(0, {10, 10}), up(50, {150, 10})},
       [](Script& s) {
         // The button ends at x 100, so the release at x 150 is outside it. Once the press is
         // over, hover goes to what lies under the pointer.
         EXPECT_FALSE(s.fact(kButton).clicked);
         EXPECT_EQ(s.state.hovered, kBackground);
       }},
      {"a secondary button gives a secondary click; a middle one nothing",
       {down(0, {10, 10}, PointerButton::secondary()), up(50, {10, 10}, PointerButton::secondary()),
        down(100, {10, 110}, PointerButton::middle()), up(150, {10, 110}, PointerButton::middle())},
       [](Script& s) {
         EXPECT_TRUE(s.fact(kButton).secondary_clicked);
         EXPECT_FALSE(s.fact(kButton).clicked);
         // The bar senses clicks, so the absence of facts here comes from the middle button and
         // not from the target.
         EXPECT_FALSE(s.fact(kDraggable).clicked || s.fact(kDraggable).secondary_clicked);
       }},
      {"a release after a pan does not click, even back over the pressed area",
       {touch(0, TouchPhase::Started, {300, 300}), touch(10, TouchPhase::Moved, {300, 280}),
        touch(20, TouchPhase::Ended, {300, 300})},
       [](Script& s) {
         EXPECT_EQ(s.fact(kArea).scroll_delta, (Vec2{0, 0}));  // moved down 20, back up 20
         EXPECT_FALSE(s.fact(kArea).clicked);
         EXPECT_FALSE(s.state.pan);
       }},
      {"a vertical touch move on a draggable row pans the vertical list",
       {touch(0, TouchPhase::Started, {300, 30}), touch(10, TouchPhase::Moved, {303, 10}),
        touch(20, TouchPhase::Moved, {303, 5})},
       [](Script& s) {
         // Scrolling runs against the finger. It went from (300, 30) to (303, 5), a movement of
         // (3, -25), and the list receives the negated sum of both moves, including the movement
         // before the pan began.
         EXPECT_EQ(s.fact(kArea).scroll_delta, (Vec2{-3, 25}));
         EXPECT_FALSE(s.fact(kItem).drag_started);
         EXPECT_EQ(s.state.press->id, kArea) << "the list takes the press over";
       }},
      {"a sideways touch move on the same row drags it: the list cannot scroll sideways",
       {touch(0, TouchPhase::Started, {300, 30}), touch(10, TouchPhase::Moved, {320, 27})},
       [](Script& s) {
         EXPECT_TRUE(s.fact(kItem).drag_started);
         // 20 px across outweighs 3 px up, and the list has no sideways room. A drag delta keeps
         // the pointer's sign, unlike a scroll delta.
         EXPECT_EQ(s.fact(kItem).drag_delta, (Vec2{20, -3}));
         EXPECT_EQ(s.fact(kArea).scroll_delta, (Vec2{0, 0}));
       }},
      {"a mouse drag on the same row drags it: only touch pans",
       {down(0, {300, 30}), move(10, {303, 10})},
       [](Script& s) { EXPECT_TRUE(s.fact(kItem).drag_started); }},
      {"a touch on a coasting list presses the list and pans at once",
       {touch(0, TouchPhase::Started, {600, 20}), touch(10, TouchPhase::Moved, {600, 17})},
       [](Script& s) {
         EXPECT_EQ(s.state.press->id, kMoving);
         EXPECT_EQ(s.state.hovered, kMoving);
         // The finger moved only 3 px, well within the 6 px slop, yet the pan has started: a list
         // already in motion needs no threshold.
         EXPECT_EQ(s.fact(kMoving).scroll_delta, (Vec2{0, 3}));
         EXPECT_FALSE(s.state.facts.contains(kInMoving));
       }},
      {"a cancelled touch ends its drag and forgets the press",
       {touch(0, TouchPhase::Started, {10, 110}), touch(10, TouchPhase::Moved, {30, 110}),
        touch(20, TouchPhase::Cancelled, {30, 110})},
       [](Script& s) {
         EXPECT_TRUE(s.fact(kDraggable).drag_ended);
         EXPECT_FALSE(s.fact(kDraggable).clicked);
         EXPECT_FALSE(s.state.press || s.state.touch);
       }},
      {"mouse events are ignored while a touch is down",
       {touch(0, TouchPhase::Started, {10, 10}), move(5, {10, 110}), down(6, {10, 110}),
        up(7, {10, 110})},
       [](Script& s) {
         // All the mouse events are over the draggable bar, so a press taken from them would have
         // replaced the button's.
         EXPECT_EQ(s.state.press->id, kButton);
         EXPECT_FALSE(s.fact(kDraggable).clicked);
       }},
      {"a second touch is ignored",
       {touch(0, TouchPhase::Started, {10, 10}),
        at(5, input::Touch{4, {10, 110}, TouchPhase::Started}),
        at(6, input::Touch{4, {10, 110}, TouchPhase::Ended})},
       [](Script& s) {
         EXPECT_EQ(s.state.touch, 9u);
         EXPECT_FALSE(s.fact(kDraggable).clicked);
       }},
      {"losing window focus ends a drag",
       {down(0, {10, 110}), move(10, {40, 110}), at(20, input::FocusChanged{false})},
       [](Script& s) {
         EXPECT_TRUE(s.fact(kDraggable).drag_ended);
         EXPECT_FALSE(s.state.press || s.state.drag || s.state.hovered);
       }},
      {"the pressed node keeps the pointer; leaving the window keeps it while pressed",
       {down(0, {10, 10}), move(10, {150, 10}), at(20, input::PointerLeft{})},
       [](Script& s) {
         // The pointer was last at (150, 10), over the background, but hover stays with the
         // pressed node until the release.
         EXPECT_EQ(s.state.hovered, kButton);
         EXPECT_FALSE(s.state.pointer);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script s;
    s.run(c.steps);
    c.check(s);
  }
}

// The press lands on the row inside the list. When the row is gone, a touch can still pan the list
// it began in, while a mouse press has nothing left to drag.
TEST(Pointer, APressedNodeGoneFromTheNextFrame) {
  // Only the list is left in the next frame's targets.
  std::vector<HitTarget> next;
  // The tree is named so that it outlives the loop; a temporary inside the range expression could
  // be destroyed before its targets are read.
  const HitTestTree full = screen();
  for (const HitTarget& t : full.targets()) {
    if (t.id == kArea) next.push_back(t);
  }
  for (const bool by_touch : {true, false}) {
    Script s;
    s.run({by_touch ? touch(0, TouchPhase::Started, {300, 30}) : down(0, {300, 30})});
    // Swapped between the two runs: the press was made against the full tree, and the move is
    // judged against the list alone.
    s.targets = HitTestTree(next);
    s.run({by_touch ? touch(10, TouchPhase::Moved, {300, 10}) : move(10, {300, 10})});
    EXPECT_EQ(s.state.pan.has_value(), by_touch) << "only a touch pans the list it began in";
    EXPECT_FALSE(s.state.drag);
    EXPECT_EQ(s.fact(kArea).scroll_delta, (by_touch ? Vec2{0, 20} : Vec2{0, 0}));
  }
}

TEST(Pointer, LosingWindowFocusClosesPopupsButNotModals) {
  Script s;
  // Both overlays are open at once, so the test shows the popup being picked out and the modal
  // left alone.
  s.overlays.records = {{std::nullopt, std::nullopt, kModal, true, false, false},
                        {kButton, std::nullopt, kPopup, false, true, true}};
  s.run({at(0, input::FocusChanged{false})});
  EXPECT_EQ(s.overlays.dismissed, std::vector<Id>{kPopup});
}

TEST(Pointer, PointerLeavingClearsHover) {
  Script s;
  // No button is down, so nothing holds the hover. Compare the last case of the table above, where
  // a press keeps it.
  s.run({move(0, {10, 10}), at(10, input::PointerLeft{})});
  EXPECT_EQ(s.state.hovered, std::nullopt);
}

// Whether a repeat counts depends on the key: a held Tab keeps moving focus, while repeats of
// Enter and Escape do nothing.
Step key(int ms, NamedKey k, input::Modifiers m = {}, bool repeat = false) {
  return at(ms, input::KeyDown{m, input::Key::from_named(k), repeat});
}
constexpr input::Modifiers kShift{.shift = true};
// On Linux the shell reports Control as the command modifier.
constexpr input::Modifiers kCommand{.cmd = true};

TEST(Keys, TabMovesAndShowsFocusAndWraps) {
  const std::vector<Id> order = {kButton, kDraggable, kItem};
  Script s;
  struct Move {
    Step key;
    std::optional<Id> focused;
  };
  const Move moves[] = {
      {key(0, NamedKey::Tab), kButton},  // from nothing to the first
      {key(1, NamedKey::Tab), kDraggable},
      {key(2, NamedKey::Tab, {}, true), kItem},  // a held Tab repeats
      {key(3, NamedKey::Tab), kButton},          // wraps at the end
      {key(4, NamedKey::Tab, kShift), kItem},    // and at the start
      {key(5, NamedKey::Tab, kCommand), kItem},  // Ctrl+Tab is the application's
      {key(6, NamedKey::Tab, {.ctrl = true}), kItem},
      {key(7, NamedKey::Tab, {.alt = true}), kItem},
  };
  // One Script goes through all the rows, so each row starts from the focus the row before it
  // left. The order of the rows is part of the test.
  for (const Move& m : moves) {
    s.frame();
    s.send(std::get<TimedEvent>(m.key));
    // Read before end_frame(), which consumes the request.
    const bool moved = s.state.focus.request.has_value();
    // Tab is claimed exactly when it asked for a focus move; with command, ctrl or alt held it
    // stays free for the application.
    EXPECT_EQ(s.state.key_claimed(input::Key::from_named(NamedKey::Tab)), moved);
    s.state.focus.end_frame(order);
    EXPECT_EQ(s.state.focus.focused, m.focused);
  }
  EXPECT_TRUE(s.state.focus_visible);

  // A press on a focusable node focuses it without showing focus; a press elsewhere clears it.
  s.run({down(10, {10, 10}), up(20, {10, 10})});
  s.state.focus.end_frame(order);
  EXPECT_EQ(s.state.focus.focused, kButton);
  EXPECT_FALSE(s.state.focus_visible);
  // The bar is in the order list, but its target does not sense focus, so pressing it counts as a
  // press elsewhere.
  s.run({down(30, {10, 110})});
  s.state.focus.end_frame(order);
  EXPECT_EQ(s.state.focus.focused, std::nullopt);
}

TEST(Keys, EnterAndSpaceClickTheFocusedNode) {
  struct Case {
    Step key;
    bool clicks;
  };
  // Only a plain, first press of the named key clicks. A modifier, a repeat, or a newline that
  // arrives as a character does not.
  const Case cases[] = {
      {key(0, NamedKey::Enter), true},
      {key(0, NamedKey::Space), true},
      {key(0, NamedKey::Enter, kShift), false},
      {key(0, NamedKey::Enter, kCommand), false},
      {key(0, NamedKey::Enter, {}, true), false},
      {at(0, input::KeyDown{{}, input::Key::from_char(U'\n'), false}), false},
  };
  for (const Case& c : cases) {
    Script s;
    s.state.focus.focused = kButton;
    s.run({c.key});
    EXPECT_EQ(s.fact(kButton).clicked, c.clicks);
  }
  // With nothing focused, Enter must not leave even an empty fact, so the map itself is checked.
  Script nobody;
  nobody.run({key(0, NamedKey::Enter)});
  EXPECT_TRUE(nobody.state.facts.empty());
}

TEST(Keys, EscapeGoesToTheOverlayElseClearsFocus) {
  const input::Key escape = input::Key::from_named(NamedKey::Escape);
  Script open;
  open.state.focus.focused = kButton;
  // The popup and a focused node are both present. Escape dismisses the popup and leaves the focus
  // alone; clearing it would take a second press.
  open.overlays.records = {{kButton, std::nullopt, kPopup, false, true, true}};
  open.run({key(0, NamedKey::Escape)});
  EXPECT_TRUE(open.state.key_claimed(escape));
  EXPECT_EQ(open.overlays.dismissed, std::vector<Id>{kPopup});
  EXPECT_EQ(open.state.focus.request, std::nullopt);

  Script modal;
  modal.overlays.records = {{std::nullopt, std::nullopt, kModal, true, false, false}};
  modal.run({key(0, NamedKey::Escape)});
  EXPECT_TRUE(modal.state.key_claimed(escape)) << "a modal that stays open still takes Escape";
  EXPECT_TRUE(modal.overlays.dismissed.empty());

  Script none;
  none.state.focus.focused = kButton;
  none.run({key(0, NamedKey::Escape, {}, true)});
  EXPECT_EQ(none.state.focus.request, std::nullopt) << "a repeat does nothing";
  none.run({key(0, NamedKey::Escape)});
  // Clearing focus does not claim the key, so the application can still react to the same Escape.
  EXPECT_FALSE(none.state.key_claimed(escape));
  EXPECT_EQ(none.state.focus.request, FocusRequest::clear());
}

TEST(Wheel, LinesAndShiftAndPinch) {
  struct Case {
    input::Scroll wheel;
    input::Modifiers held;
    Vec2 expected;
  };
  // One line is 40 px, and a positive wheel amount lowers the offset. Shift turns vertical lines
  // into horizontal scrolling, but pixel amounts already have both axes and pass through with only
  // their signs changed.
  const Case cases[] = {
      {{input::ScrollUnit::Lines, {0, 1}, {300, 300}}, {}, {0, -40}},
      {{input::ScrollUnit::Lines, {0, 1}, {300, 300}}, kShift, {-40, 0}},
      {{input::ScrollUnit::Pixels, {3, -12}, {300, 300}}, {}, {-3, 12}},
      {{input::ScrollUnit::Pixels, {3, -12}, {300, 300}}, kShift, {-3, 12}},
  };
  for (const Case& c : cases) {
    Script s;
    // Room in every direction, so the whole amount arrives.
    std::vector<HitTarget> ts(s.targets.targets().begin(), s.targets.targets().end());
    for (HitTarget& t : ts) {
      if (t.id == kArea) {
        // From 100 in a range up to 500, a step of 40 px fits in both directions on both axes.
        t.offset = {100, 100};
        t.max_offset = {500, 500};
      }
    }
    s.targets = HitTestTree(ts);
    // The scroll event has no modifiers of its own, so Shift has to reach the input state first.
    s.run({at(0, input::ModifiersChanged{c.held}), at(1, c.wheel)});
    EXPECT_EQ(s.fact(kArea).scroll_delta, c.expected);
  }

  Script s;
  s.run({at(0, input::Scroll{input::ScrollUnit::Lines, {0, -1}, {300, 20}}),
         at(0, input::Scroll{input::ScrollUnit::Lines, {0, 1}, {10, 10}}),
         at(1, input::Pinch{2, {300, 20}}), at(2, input::Pinch{1.5f, {300, 20}})});
  EXPECT_EQ(s.fact(kArea).scroll_delta, (Vec2{0, 40})) << "a row's wheel goes to its list";
  // Pinches within a frame multiply: 2 * 1.5 = 3. Both were over the row and went to its list, as
  // the wheel did.
  EXPECT_FLOAT_EQ(s.fact(kArea).zoom, 3);
  EXPECT_EQ(s.state.facts.size(), 1u) << "a wheel nothing can take leaves no fact";
}

TEST(Responses, AreFactsFilteredBySenses) {
  InteractionState state;
  Response& f = state.fact(kButton);
  f.clicked = f.double_clicked = f.long_pressed = f.secondary_clicked = true;
  f.drag_started = f.dragged = f.drag_ended = true;
  f.drag_delta = {1, 2};
  f.scroll_delta = {3, 4};
  f.zoom = 2;
  state.hovered = kButton;
  state.press = Press{.id = kButton};
  state.focus.focused = kButton;

  // With no senses every filtered field falls back to its neutral value, which for zoom is 1 and
  // not 0.
  const Response none = state.response(kButton, {});
  EXPECT_FALSE(none.clicked || none.secondary_clicked || none.double_clicked || none.long_pressed);
  EXPECT_FALSE(none.drag_started || none.dragged || none.drag_ended);
  EXPECT_EQ(none.drag_delta, (Vec2{0, 0}));
  EXPECT_EQ(none.scroll_delta, (Vec2{0, 0}));
  EXPECT_EQ(none.zoom, 1);
  EXPECT_FALSE(none.hovered || none.pressed || none.focused || none.gained_focus);
  EXPECT_TRUE(none.enabled);

  const Response all = state.response(
      kButton, {.click = true, .drag = true, .hover = true, .focus = true, .scroll = true});
  EXPECT_TRUE(all.clicked && all.double_clicked && all.dragged && all.hovered && all.pressed);
  EXPECT_EQ(all.scroll_delta, (Vec2{3, 4}));
  EXPECT_TRUE(all.focused && all.gained_focus) << "focused with no previous focus";
  // Sensing scroll is enough to be told of a press, since a list can be pressed in order to pan
  // it; hover and focus are not.
  EXPECT_TRUE(state.response(kButton, {.scroll = true}).pressed);
  EXPECT_FALSE(state.response(kButton, {.hover = true, .focus = true}).pressed);

  state.touch_mode = true;
  EXPECT_FALSE(state.response(kButton, {.hover = true}).hovered) << "touch has no hover";

  // Gained and lost come from comparing the current focus with the previous one. Equal ids mean no
  // gain; when the focus then moves on and the previous id stays, the button has lost it.
  state.focus.previous = kButton;
  EXPECT_FALSE(state.response(kButton, {.focus = true}).gained_focus);
  state.focus.focused = kDraggable;
  EXPECT_TRUE(state.response(kButton, {.focus = true}).lost_focus);

  const Response blank = state.response(kItem, {.click = true});
  EXPECT_EQ(blank.id, kItem);
  EXPECT_FALSE(blank.clicked);
  EXPECT_FALSE(state.facts.contains(kItem)) << "answering reads, it does not insert";
}

// A pass without facts answers through its own short route: for every hover, press, focus and
// senses it must answer as the route that looks facts up does for an id without one.
TEST(Responses, WithoutFactsAnswerAsAnIdWithoutAFact) {
  // The fixed seed and the plain modulo below give the same rounds on every standard library, so a
  // failing round number can be reproduced.
  std::mt19937 rng(20261215);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::array<Id, 3> ids{kButton, kDraggable, kItem};
  // One pick in four gives no id, so unset hover, press and focus come up often beside the three
  // ids.
  const auto maybe_id = [&]() -> std::optional<Id> {
    const int k = pick(4);
    return k == 3 ? std::nullopt : std::optional(ids[static_cast<std::size_t>(k)]);
  };
  for (int round = 0; round < 4000; ++round) {
    InteractionState without;
    without.hovered = maybe_id();
    if (const std::optional<Id> pressed = maybe_id()) without.press = Press{.id = *pressed};
    without.focus.focused = maybe_id();
    without.focus.previous = maybe_id();
    without.touch_mode = pick(2) == 1;
    InteractionState with = without;
    // The copy gets a fact for an id that is never asked about. That makes its map non-empty and
    // forces the lookup, which then finds nothing for the id in question.
    Response& other = with.fact(kBackground);
    // These values differ from the defaults, so an answer that wrongly used the other node's fact
    // would show up in the comparison.
    other.clicked = other.dragged = true;
    other.drag_delta = {5, 6};
    const Senses senses{.click = pick(2) == 1,
                        .drag = pick(2) == 1,
                        .hover = pick(2) == 1,
                        .focus = pick(2) == 1,
                        .scroll = pick(2) == 1};
    const Id id = ids[static_cast<std::size_t>(pick(3))];
    const Response a = without.response(id, senses);
    const Response b = with.response(id, senses);
    // The comparison covers only the fields listed here. A field added to Response has to be added
    // to this tuple too, or a difference in it goes unnoticed.
    const auto fields = [](const Response& r) {
      return std::tuple(r.id, r.drag_delta, r.scroll_delta, r.rect, r.bounds, r.zoom, r.hovered,
                        r.pressed, r.clicked, r.secondary_clicked, r.double_clicked, r.long_pressed,
                        r.drag_started, r.dragged, r.drag_ended, r.changed, r.submitted, r.focused,
                        r.gained_focus, r.lost_focus, r.enabled);
    };
    ASSERT_TRUE(fields(a) == fields(b)) << "round " << round;
  }
}

TEST(Actions, ClickFocusAndContextMenu) {
  InteractionState state;
  // Actions write the same facts as pointer input, without any press or position; an action with
  // no effect must not create a fact.
  state.apply_action(kButton, ActionEffect::Click);
  state.apply_action(kItem, ActionEffect::ShowContextMenu);
  state.apply_action(kArea, ActionEffect::None);
  EXPECT_TRUE(state.fact(kButton).clicked);
  EXPECT_TRUE(state.fact(kItem).secondary_clicked);
  EXPECT_FALSE(state.facts.contains(kArea));
  state.apply_action(kDraggable, ActionEffect::Focus);
  // Like Tab, a focus action only files a request, and end_frame() settles it. It also shows the
  // focus, which a pointer press does not.
  EXPECT_EQ(state.focus.request, FocusRequest::focus(kDraggable));
  EXPECT_TRUE(state.focus_visible);
}

TEST(Shortcuts, ExactModifiersOncePerKeyAndFrame) {
  Script s;
  s.run(
      {key(0, NamedKey::Tab), at(1, input::KeyDown{kCommand, input::Key::from_char(U'S'), false})});
  const Shortcut save{kCommand, input::Key::from_char(U'S')};
  // A lookup that fails claims nothing, so these two misses leave the key for the matching
  // shortcut below.
  EXPECT_FALSE(s.state.shortcut_pressed({kCommand, input::Key::from_char(U'x')}, s.in));
  // An extra modifier in the shortcut is enough to refuse it; a partial match does not count.
  EXPECT_FALSE(s.state.shortcut_pressed({{.shift = true, .cmd = true}, save.key}, s.in));
  EXPECT_TRUE(s.state.shortcut_pressed(save, s.in)) << "the upper-case key finds the folded one";
  EXPECT_FALSE(s.state.shortcut_pressed(save, s.in)) << "claimed";
  EXPECT_TRUE(s.state.shortcut_pressed({kCommand, input::Key::from_char(U's')}, s.in))
      << "claims compare characters without folding";
  EXPECT_FALSE(s.state.shortcut_pressed({kCommand, input::Key::from_named(NamedKey::Tab)}, s.in))
      << "Tab was claimed by focus navigation";
  s.frame();
  EXPECT_FALSE(s.state.shortcut_pressed(save, s.in)) << "a new frame without the key";
}

// Written and labelled with Ctrl, a shortcut fires on Control (command) and never on Super.
TEST(Shortcuts, CtrlMeansTheControlKey) {
  const Shortcut save{{.ctrl = true}, input::Key::from_char(U's')};
  Script control;
  control.run({at(0, input::KeyDown{kCommand, input::Key::from_char(U's'), false})});
  EXPECT_TRUE(control.state.shortcut_pressed(save, control.in));
  Script super;
  // Here the ctrl flag is on the key press itself. It matches neither the shortcut written with
  // ctrl, which is looked up as command, nor the one written with command.
  super.run({at(0, input::KeyDown{{.ctrl = true}, input::Key::from_char(U's'), false})});
  EXPECT_FALSE(super.state.shortcut_pressed(save, super.in));
  EXPECT_FALSE(super.state.shortcut_pressed({kCommand, save.key}, super.in));
}

TEST(Shortcuts, TakeTheModifiersOfThePressNotOfTheFrame) {
  // Command let go before the frame is built: still the shortcut; pressed alone, then Command
  // pressed before the frame: not the shortcut.
  const Shortcut quit{kCommand, input::Key::from_char(U'q')};
  Script released;
  // The shortcut is asked for after the last event, when the input state no longer holds command,
  // so the match has to use the modifiers stored with the key press.
  released.run({at(0, input::KeyDown{kCommand, quit.key, false}),
                at(1, input::KeyUp{kCommand, quit.key}), at(2, input::ModifiersChanged{{}})});
  EXPECT_TRUE(released.state.shortcut_pressed(quit, released.in));
  Script late;
  late.run({at(0, input::KeyDown{{}, quit.key, false}), at(1, input::ModifiersChanged{kCommand})});
  EXPECT_FALSE(late.state.shortcut_pressed(quit, late.in));
}

TEST(FocusEndFrame, SettlesRequests) {
  // The last id is missing from the order list and stands for a node that has left the screen.
  const Id a{1}, b{2}, c{3}, gone{9};
  const std::vector<Id> order = {a, b, c};
  struct Case {
    const char* name;
    std::optional<Id> focused;
    std::optional<FocusRequest> request;
    std::vector<Id> focusables;
    std::optional<Id> expected;
  };
  // A request is settled against the ids focusable now. Next and previous wrap round, and from a
  // focus that is unset or gone they start at the first or the last id. A request for an unknown
  // id changes nothing, but the old focus must still pass the same test to be kept.
  const Case cases[] = {
      {"kept while focusable", b, std::nullopt, order, b},
      {"dropped when gone", gone, std::nullopt, order, std::nullopt},
      {"nothing focusable", b, FocusRequest::focus(b), {}, std::nullopt},
      {"focus a focusable id", a, FocusRequest::focus(c), order, c},
      {"focus an unknown id keeps the old focus", a, FocusRequest::focus(gone), order, a},
      {"focus an unknown id drops a gone focus", gone, FocusRequest::focus(gone), order,
       std::nullopt},
      {"next", a, FocusRequest::next(), order, b},
      {"next wraps", c, FocusRequest::next(), order, a},
      {"next from a gone focus starts at the first", gone, FocusRequest::next(), order, a},
      {"previous", b, FocusRequest::previous(), order, a},
      {"previous wraps", a, FocusRequest::previous(), order, c},
      {"previous from nothing starts at the last", std::nullopt, FocusRequest::previous(), order,
       c},
      {"clear", b, FocusRequest::clear(), order, std::nullopt},
  };
  for (const Case& k : cases) {
    FocusState f{k.focused, std::nullopt, k.request};
    f.end_frame(k.focusables);
    EXPECT_EQ(f.focused, k.expected) << k.name;
    // The previous focus is recorded as it was before settling, even when that id is gone.
    // Responses derive gained and lost focus from it.
    EXPECT_EQ(f.previous, k.focused) << k.name;
    // The request is used up even when it could not be met, so it does not act again in a later
    // frame.
    EXPECT_EQ(f.request, std::nullopt) << k.name;
  }
}

}  // namespace
}  // namespace tovu_ui::interaction
