#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tovu_ui/context.h"

namespace tovu_ui {
namespace {

using std::chrono::milliseconds;
namespace input = tovu_core::input;

// A scripted stand-in for the frame tree, layout, interaction and painting.
struct Script : FramePieces {
  std::vector<std::vector<Rect>> layouts;  // one per pass, the last repeats
  int passes_laid_out = 0;
  int events_seen = 0;
  std::vector<Id> hit_chain;
  std::set<std::uint64_t> present;
  std::optional<Id> hover;
  std::optional<std::uint8_t> cursor;
  FocusSettled focus;
  std::optional<PendingPress> press;
  std::optional<Duration> tooltip_at;

  int tooltip_closes = 0;
  int tooltip_unhovers = 0;

  void apply_event(ContextState&, const TimedEvent&) override { ++events_seen; }
  void close_tooltip(ContextState&) override { ++tooltip_closes; }
  void tooltip_unhovered(ContextState&, Duration, Vec2) override { ++tooltip_unhovers; }
  std::vector<Id> press_at(ContextState&, Vec2) override { return hit_chain; }
  std::vector<Rect> layout(ContextState&, PassFrame&) override {
    if (layouts.empty()) return {};
    std::size_t i =
        std::min<std::size_t>(static_cast<std::size_t>(passes_laid_out), layouts.size() - 1);
    ++passes_laid_out;
    return layouts[i];
  }
  bool retained_contains(Id id) const override { return present.contains(id.value); }
  std::optional<Id> hovered() const override { return hover; }
  std::optional<std::uint8_t> cursor_of(Id) const override { return cursor; }
  FocusSettled end_focus(ContextState&) override { return focus; }
  std::optional<PendingPress> pending_press() const override { return press; }
  std::optional<Duration> tooltip_wake_at() const override { return tooltip_at; }
};

struct Fixture {
  Context ctx = Context::with_theme(style::Theme::dark());
  Script* script;
  Fixture() {
    auto s = std::make_unique<Script>();
    script = s.get();
    ctx.shared().borrow_mut()->pieces = std::move(s);
  }
  // Runs `build` inside a pass at `ms`; returns end_pass's answer.
  template <class Build>
  std::optional<FrameOutput> pass(int ms, Build&& build) {
    ctx.begin_pass(FrameInput{milliseconds(ms), Rect::from_xywh(0, 0, 800, 600), 1, {}});
    {
      auto state = ctx.shared().borrow_mut();
      build(*state);
    }
    return ctx.end_pass();
  }
  std::optional<FrameOutput> pass(int ms) {
    return pass(ms, [](ContextState&) {});
  }
  ContextState& state() { return *ctx.shared().borrow_mut(); }
};

frame::AnsweredRect read_size(float w, float h) {
  return {Rect::from_xywh(0, 0, w, h), 1, {}, false};
}

TEST(PassCycle, InputGoesToTheFirstPassAndTheRepeatSeesItsFrame) {
  Fixture f;
  f.ctx.event(input::PointerMoved{{10, 20}}, milliseconds(90));
  std::uint64_t first_frame = 0;
  auto first = f.pass(100, [&](ContextState& s) {
    first_frame = s.frame_number;
    s.discard_requested = true;
  });
  EXPECT_FALSE(first);
  EXPECT_EQ(f.script->events_seen, 1);

  f.ctx.event(input::PointerMoved{{30, 40}}, milliseconds(101));  // for the next frame
  auto second = f.pass(250, [&](ContextState& s) {
    EXPECT_EQ(s.frame_number, first_frame);
    EXPECT_EQ(s.frame_input.time, milliseconds(100));
    EXPECT_EQ(s.input.pointer->x, 10);
    EXPECT_EQ(s.memory.now(), milliseconds(100));
  });
  ASSERT_TRUE(second);
  EXPECT_EQ(second->passes, 2);
  EXPECT_EQ(f.script->events_seen, 1);

  auto next = f.pass(300);
  EXPECT_EQ(f.script->events_seen, 2);
  EXPECT_EQ(f.state().frame_number, first_frame + 1);
  EXPECT_EQ(f.state().input.pointer->x, 30);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->passes, 1);
}

TEST(PassCycle, AtMostOneRebuildPerFrame) {
  struct Case {
    const char* what;
    bool read_changes_size;
    bool discard_first;
    bool discard_second;
    int passes;
  };
  const Case cases[] = {
      {"nothing read", false, false, false, 1},
      {"a read rectangle changed size, also in the repeat", true, false, false, 2},
      {"discard on the first pass", false, true, false, 2},
      {"discard on the second pass does nothing more", false, true, true, 2},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.script->layouts = {{Rect::from_xywh(0, 0, 800, 600), Rect::from_xywh(0, 0, 50, 20)}};
    int pass_index = 0;
    auto build = [&](ContextState& s) {
      if (c.read_changes_size) s.frame->answered.push_back(read_size(60, 20));
      if (pass_index == 0 ? c.discard_first : c.discard_second) s.discard_requested = true;
    };
    std::optional<FrameOutput> out;
    int calls = 0;
    while (!out && calls < 5) {
      out = f.pass(100, build);
      ++pass_index;
      ++calls;
    }
    ASSERT_TRUE(out) << c.what;
    EXPECT_EQ(out->passes, c.passes) << c.what;
    EXPECT_EQ(calls, c.passes) << c.what;
    EXPECT_EQ(f.state().passes, 0) << c.what;
  }
}

TEST(PassCycle, RequestsCarryOverADiscard) {
  Fixture f;
  auto first = f.pass(1000, [](ContextState& s) {
    s.window_requests.push_back({WindowRequest::Kind::SetMaximized, 1});
    s.copied_text = "copied";
    s.request_redraw_at(milliseconds(1300));
    s.quit_requested = true;
    s.discard_requested = true;
  });
  ASSERT_FALSE(first);
  auto out = f.pass(1000, [](ContextState& s) {
    s.window_requests.push_back({WindowRequest::Kind::StartDrag, 0});
    s.request_redraw_at(milliseconds(1500));  // later: the earlier deadline stays
  });
  ASSERT_TRUE(out);
  EXPECT_EQ(out->window_requests,
            (std::vector<WindowRequest>{{WindowRequest::Kind::SetMaximized, 1},
                                        {WindowRequest::Kind::StartDrag, 0}}));
  EXPECT_EQ(out->copied_text, "copied");
  EXPECT_EQ(out->wake_after, milliseconds(300));
  EXPECT_TRUE(out->quit);

  auto next = f.pass(1016);
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->window_requests.empty());
  EXPECT_EQ(next->copied_text, std::nullopt);
  EXPECT_FALSE(next->quit);
  EXPECT_EQ(next->wake_after, std::nullopt);
}

TEST(PassCycle, StalenessComparesExactFloats) {
  const Rect now = Rect::from_xywh(10, 20, 100, 50);
  const float nan = std::nanf("");
  struct Case {
    const char* what;
    frame::AnsweredRect read;
    bool stale;
  };
  const Case cases[] = {
      {"same size elsewhere", {Rect::from_xywh(0, 0, 100, 50), 0, {}, false}, false},
      {"one ulp wider", {Rect{{10, 20}, {std::nextafter(110.0f, 200.0f), 70}}, 0, {}, false}, true},
      {"nothing known", {std::nullopt, 0, {}, false}, true},
      {"NaN size", {Rect{{0, 0}, {nan, 50}}, 0, {}, false}, true},
      {"sensing node in place", {now, 0, {}, true}, false},
      {"sensing node moved", {Rect::from_xywh(10, 25, 100, 50), 0, {}, true}, true},
      {"sensing node moved by scrolling",
       {Rect::from_xywh(10, 25, 100, 50), 0, {0, -5}, true},
       false},
  };
  const Rect rects[] = {now};
  for (const Case& c : cases) {
    EXPECT_EQ(is_stale(std::span(&c.read, 1), rects), c.stale) << c.what;
  }
  const Rect nan_rects[] = {Rect{{0, 0}, {nan, 50}}};
  frame::AnsweredRect same_nan{nan_rects[0], 0, {}, false};
  EXPECT_TRUE(is_stale(std::span(&same_nan, 1), nan_rects)) << "NaN never equals NaN";
}

TEST(PassCycle, WakeAfter) {
  const Duration t = milliseconds(1400);
  struct Case {
    const char* what;
    std::optional<PendingPress> press;
    std::optional<Vec2> pointer;
    std::optional<Duration> tooltip, redraw_at;
    std::optional<Duration> expected;
  };
  const PendingPress held{milliseconds(1000), {50, 50}, false, false, false};
  PendingPress dragging = held;
  dragging.dragging = true;
  const Case cases[] = {
      {"idle", std::nullopt, Vec2{1, 1}, std::nullopt, std::nullopt, std::nullopt},
      {"press held 0.4 s", held, Vec2{50, 50}, std::nullopt, std::nullopt, milliseconds(100)},
      {"6 px away still counts", held, Vec2{56, 50}, std::nullopt, std::nullopt, milliseconds(100)},
      {"7 px away", held, Vec2{57, 50}, std::nullopt, std::nullopt, std::nullopt},
      {"dragging", dragging, Vec2{50, 50}, std::nullopt, std::nullopt, std::nullopt},
      {"pointer unknown", held, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"past deadline", std::nullopt, std::nullopt, std::nullopt, milliseconds(900),
       Duration::zero()},
      {"earliest wins", held, Vec2{50, 50}, milliseconds(1450), milliseconds(1420),
       milliseconds(20)},
  };
  for (const Case& c : cases) {
    const std::optional<Duration> deadlines[] = {long_press_deadline(c.press, c.pointer), c.tooltip,
                                                 c.redraw_at};
    EXPECT_EQ(wake_after(deadlines, t), c.expected) << c.what;
  }

  // Through a whole frame.
  Fixture f;
  f.script->press = held;
  f.ctx.event(input::PointerMoved{{50, 50}}, milliseconds(1390));
  auto out = f.pass(1400);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->wake_after, milliseconds(100));
  f.ctx.event(input::PointerMoved{{57, 50}}, milliseconds(1410));
  out = f.pass(1416);
  EXPECT_EQ(out->wake_after, std::nullopt);
}

TEST(PassCycle, FocusChangesAskForRedrawAndReveal) {
  struct Case {
    const char* what;
    FocusSettled focus;
    bool redraw;
    std::vector<ScrollRequest> scrolls;
  };
  const Case cases[] = {
      {"keyboard focus moves", {Id{1}, Id{2}, true}, true, {{Id{2}, ScrollRequest::Kind::Reveal}}},
      {"pointer focus moves", {Id{1}, Id{2}, false}, true, {}},
      {"focus cleared", {Id{1}, std::nullopt, true}, true, {}},
      {"focus stays", {Id{2}, Id{2}, true}, false, {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.script->focus = c.focus;
    auto out = f.pass(100, [](ContextState& s) {
      s.scroll_requests.push_back({Id{9}, ScrollRequest::Kind::Top});
    });
    ASSERT_TRUE(out);
    EXPECT_EQ(out->redraw_now, c.redraw) << c.what;
    EXPECT_EQ(f.state().scroll_requests, c.scrolls) << c.what;
  }
}

TEST(PassCycle, PressRaisesItsFloatingRoot) {
  struct Case {
    const char* what;
    std::vector<Id> chain;
    std::vector<Id> order;
  };
  const Case cases[] = {
      {"inside the second from top", {Id{50}, Id{2}, kRootId}, {Id{1}, Id{3}, Id{2}}},
      {"inside no floating root", {Id{50}, kRootId}, {Id{1}, Id{2}, Id{3}}},
      {"nothing hit", {}, {Id{1}, Id{2}, Id{3}}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.script->hit_chain = c.chain;
    f.script->present = {1, 2, 3};
    f.state().floating_order.ids = {Id{1}, Id{2}, Id{3}};
    f.ctx.event(input::PointerPressed{input::PointerButton{}, {5, 5}}, milliseconds(90));
    f.pass(100);
    EXPECT_EQ(f.state().floating_order.ids, c.order) << c.what;
  }
}

TEST(PassCycle, OverlaysLoseTheirAnchorAndRootsLeave) {
  Fixture f;
  f.script->present = {1, 2, 10};
  f.state().floating_order.ids = {Id{1}, Id{2}, Id{4}};
  auto out = f.pass(100, [](ContextState& s) {
    s.overlays.records = {{Id{10}, std::nullopt, Id{20}, false, true, true},
                          {Id{11}, std::nullopt, Id{21}, false, true, true},
                          {Id{30}, Id{21}, Id{22}, false, true, true},
                          {std::nullopt, Id{22}, Id{23}, false, true, true}};
  });
  ASSERT_TRUE(out);
  EXPECT_EQ(f.state().overlays.dismissed, (std::vector<Id>{Id{21}, Id{22}, Id{23}}));
  EXPECT_EQ(f.state().floating_order.ids, (std::vector<Id>{Id{1}, Id{2}}));
}

TEST(PassCycle, CursorComesFromTheHoveredNode) {
  struct Case {
    std::optional<Id> hovered;
    std::optional<std::uint8_t> cursor;
    std::uint8_t expected;
  };
  const Case cases[] = {{Id{3}, 2, 2}, {Id{3}, std::nullopt, 0}, {std::nullopt, 2, 0}};
  for (const Case& c : cases) {
    Fixture f;
    f.script->hover = c.hovered;
    f.script->cursor = c.cursor;
    auto out = f.pass(100);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->cursor, c.expected);
  }
}

TEST(PassCycle, MemoryIsCollectedOncePerFinishedFrame) {
  Fixture f;
  f.pass(1000, [](ContextState& s) { s.memory.insert(Id{1}, 1); });
  auto kept = f.pass(6001, [](ContextState& s) { s.discard_requested = true; });
  EXPECT_FALSE(kept);
  EXPECT_TRUE(f.state().memory.contains(Id{1})) << "a discarded pass collects nothing";
  f.pass(6001);
  EXPECT_FALSE(f.state().memory.contains(Id{1}));
}

TEST(PassCycle, AccessActionsQueueRevealsAndAskForFrames) {
  Fixture f;
  f.state().access_actions.push_back(
      AccessRequest{Id{5}, AccessRequest::kScrollIntoView, {}, 0, 0});
  f.state().access_actions.push_back(AccessRequest{Id{6}, 0, {}, 0, 0});
  std::vector<ScrollRequest> seen;
  auto out = f.pass(100, [&](ContextState& s) {
    seen = s.scroll_requests;
    EXPECT_TRUE(s.redraw_requested);
  });
  EXPECT_EQ(seen, (std::vector<ScrollRequest>{{Id{5}, ScrollRequest::Kind::Reveal}}));
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->redraw_now);
  EXPECT_FALSE(f.pass(116)->redraw_now);
}

TEST(PassCycle, PressesAndKeyPressesCloseTheTooltip) {
  struct Case {
    const char* what;
    Event event;
    int closes;
  };
  const Case cases[] = {
      {"pointer press", input::PointerPressed{input::PointerButton{}, {1, 1}}, 1},
      {"touch start", input::Touch{1, {1, 1}, input::TouchPhase::Started}, 1},
      {"key press", input::KeyDown{{}, input::Key::from_char(U'a'), false, {}}, 1},
      {"pointer move", input::PointerMoved{{1, 1}}, 0},
      {"touch move", input::Touch{1, {1, 1}, input::TouchPhase::Moved}, 0},
      {"key release", input::KeyUp{{}, input::Key::from_char(U'a'), {}}, 0},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.ctx.event(c.event, milliseconds(90));
    f.pass(100);
    EXPECT_EQ(f.script->tooltip_closes, c.closes) << c.what;
  }

  // The end of a pass tells the hover intent nothing is hovered, unless a tooltip drove it.
  Fixture f;
  f.pass(100);
  f.pass(116, [](ContextState& s) { s.tooltip_driven = true; });
  EXPECT_EQ(f.script->tooltip_unhovers, 1);
}

TEST(PassCycleDeathTest, EndPassTwice) {
  Fixture f;
  f.pass(100);
  EXPECT_DEATH(f.ctx.end_pass(), "end_pass needs a pass in progress, call begin_pass first");
}

}  // namespace
}  // namespace tovu_ui
