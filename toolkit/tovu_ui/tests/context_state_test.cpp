/*
 * Runs a Context through begin_pass and end_pass with scripted layout, then checks the FrameOutput
 * and the ContextState left behind. Fixture installs Script as the frame's pieces, so tests choose
 * rectangles, and build closures write nodes and requests straight into the state between the two
 * calls. An empty answer from end_pass means the frame is not finished and another pass must
 * repeat it. Presses are matched against nodes of an earlier pass, so tests that need a target
 * build once before sending the event. Staleness and wake times are also checked by calling their
 * functions directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tovu_ui/context.h"
#include "tovu_ui/ui/ui.h"

namespace tovu_ui {
namespace {

using std::chrono::milliseconds;
namespace input = tovu_core::input;

// Scripted layout: every node gets the pass's rectangle for its index, or the whole viewport.
struct Script : FramePieces {
  std::vector<std::vector<Rect>> layouts;  // one per pass, the last repeats
  // Stays 0 while layouts is empty, since layout returns before counting.
  int passes_laid_out = 0;

  frame::LaidOut layout(ContextState& s, const frame::FrameTree& tree) override {
    frame::LaidOut laid_out;
    frame::FrameRects& out = laid_out.rects;
    // The viewport is the starting rectangle for every node, so a node without a scripted one
    // still covers any point a test presses.
    out.rects.assign(tree.nodes.size(), s.frame_input.viewport);
    out.content_sizes.assign(tree.nodes.size(), Vec2{0, 0});
    if (layouts.empty()) return laid_out;
    // The index is clamped to the last entry: with one layout, the second pass asks for min(1, 0)
    // and gets entry 0 again.
    const auto& pass = layouts[std::min<std::size_t>(static_cast<std::size_t>(passes_laid_out),
                                                     layouts.size() - 1)];
    ++passes_laid_out;
    // Both bounds are needed, because a script may list more rectangles than the pass has nodes,
    // or fewer.
    for (std::size_t i = 0; i < pass.size() && i < out.rects.size(); ++i) out.rects[i] = pass[i];
    return laid_out;
  }
};

// A dark-themed context whose layout comes from a Script. The context state owns the Script; the
// raw pointer is for changing layouts and is valid as long as that state keeps its pieces.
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
    (void)ctx.begin_pass(FrameInput{milliseconds(ms), Rect::from_xywh(0, 0, 800, 600), 1, {}});
    {
      // The exclusive borrow lasts while build runs and must end with this block, because end_pass
      // needs the context itself. For the same reason build works on the state it is given and
      // must not call the context.
      auto state = ctx.shared().borrow_mut();
      build(*state);
    }
    return ctx.end_pass();
  }
  // An empty frame: nodes built in the previous pass count as removed.
  std::optional<FrameOutput> pass(int ms) {
    return pass(ms, [](ContextState&) {});
  }
  // The borrow ends as this returns, so the reference does not keep the context busy and a pass
  // can follow at once. Use it between passes; inside one, build has the state already.
  ContextState& state() { return *ctx.shared().borrow_mut(); }
};

// Appends a node straight into the pass's tree.
NodeIndex add(ContextState& s, std::uint64_t id, NodeIndex parent = 0, Senses senses = {}) {
  frame::Node n;
  n.id = Id{id};
  n.parent = parent;
  n.senses = senses;
  // Focusability follows the focus sense, so a test sets one flag for both.
  n.focusable = senses.focus;
  return s.frame->append(std::move(n), {});
}

// A node whose build read a 60 by 20 rectangle of the previous frame.
void add_reader(ContextState& s) {
  frame::Node n;
  n.id = Id{77};
  n.parent = 0;
  frame::Append how;
  // The answer is recorded with the node and compared with the node's new rectangle at the end of
  // the pass; a different size makes the pass stale.
  how.read = Rect::from_xywh(0, 0, 60, 20);
  how.wants_record = true;
  s.frame->append(std::move(n), how);
}

// A repeated pass must see the same world as the pass it replaces: same frame number, time and
// input. Otherwise one click could act on different states within a frame.
TEST(PassCycle, InputGoesToTheFirstPassAndTheRepeatSeesItsFrame) {
  Fixture f;
  f.ctx.event(input::PointerMoved{{10, 20}}, milliseconds(90));
  std::uint64_t first_frame = 0;
  auto first = f.pass(100, [&](ContextState& s) {
    first_frame = s.frame_number;
    s.discard_requested = true;
  });
  EXPECT_FALSE(first);
  EXPECT_EQ(f.state().interaction.pointer, (Vec2{10, 20}));

  // Arrives between the discarded pass and its repeat, so it has to wait, and the repeat still
  // sees x = 10.
  f.ctx.event(input::PointerMoved{{30, 40}}, milliseconds(101));  // for the next frame
  // The 250 ms given here is ignored: the repeat keeps the first pass's 100 ms, for the memory
  // clock as well.
  auto second = f.pass(250, [&](ContextState& s) {
    EXPECT_EQ(s.frame_number, first_frame);
    EXPECT_EQ(s.frame_input.time, milliseconds(100));
    EXPECT_EQ(s.input.pointer->x, 10);
    EXPECT_EQ(s.memory.now(), milliseconds(100));
  });
  ASSERT_TRUE(second);
  EXPECT_EQ(second->passes, 2);
  EXPECT_EQ(f.state().interaction.pointer, (Vec2{10, 20}));

  // The held event is delivered now, and the frame number rises by one although three passes have
  // run.
  auto next = f.pass(300);
  EXPECT_EQ(f.state().interaction.pointer, (Vec2{30, 40}));
  EXPECT_EQ(f.state().frame_number, first_frame + 1);
  EXPECT_EQ(f.state().input.pointer->x, 30);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->passes, 1);
}

// A stale read or a discard request earns one repeat. The second pass is always accepted, even if
// it is stale or asks again, so a layout that never settles cannot hold up the frame.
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
    // Entry 0 is the root and entry 1 the reader. The reader was told 60 wide and gets 50 in both
    // passes, so it is stale each time.
    f.script->layouts = {{Rect::from_xywh(0, 0, 800, 600), Rect::from_xywh(0, 0, 50, 20)}};
    int pass_index = 0;
    auto build = [&](ContextState& s) {
      if (c.read_changes_size) add_reader(s);
      if (pass_index == 0 ? c.discard_first : c.discard_second) s.discard_requested = true;
    };
    std::optional<FrameOutput> out;
    int calls = 0;
    // The limit of five turns an endless rebuild into a failed assertion instead of a hang.
    while (!out && calls < 5) {
      out = f.pass(100, build);
      ++pass_index;
      ++calls;
    }
    ASSERT_TRUE(out) << c.what;
    EXPECT_EQ(out->passes, c.passes) << c.what;
    EXPECT_EQ(calls, c.passes) << c.what;
    // The pass count must return to zero with the finished frame, or the next frame would lose its
    // own repeat.
    EXPECT_EQ(f.state().passes, 0) << c.what;
  }
}

// Requests made in a discarded pass are kept, in order, and joined by those of the repeat, since
// the code that made them may not ask twice.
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
  // The earliest deadline wins: 1300 - 1000 = 300 ms, not the 500 ms of the repeat's later
  // request.
  EXPECT_EQ(out->wake_after, milliseconds(300));
  EXPECT_TRUE(out->quit);

  // At 1016 the 1300 deadline is still ahead, yet nothing is reported: each request is handed out
  // with one frame and then dropped.
  auto next = f.pass(1016);
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->window_requests.empty());
  EXPECT_EQ(next->copied_text, std::nullopt);
  EXPECT_FALSE(next->quit);
  EXPECT_EQ(next->wake_after, std::nullopt);
}

// A plain read is stale when its size differs at all; a node that senses input is also stale when
// it moved, unless scrolling accounts for the move. In the last case the read y of 25 plus the
// scroll of -5 gives 20, the current y.
TEST(PassCycle, StalenessComparesExactFloats) {
  const Rect now = Rect::from_xywh(10, 20, 100, 50);
  const float nan = std::nanf("");
  struct Case {
    const char* what;
    frame::AnsweredRect read;
    bool stale;
  };
  // The right edge of the current rectangle is 10 + 100 = 110, so nextafter(110) is the smallest
  // widening a float can hold. It must count, which rules out comparing with a tolerance.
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
  // Read and current rectangle are the same bits here, so a bytewise comparison would wrongly call
  // them equal.
  const Rect nan_rects[] = {Rect{{0, 0}, {nan, 50}}};
  frame::AnsweredRect same_nan{nan_rects[0], 0, {}, false};
  EXPECT_TRUE(is_stale(std::span(&same_nan, 1), nan_rects)) << "NaN never equals NaN";
}

// The wake time is the earliest known deadline minus now, never below zero. A press made at 1000
// has its long-press deadline at 1500, so at 1400 there are 100 ms left. Dragging, an unknown
// pointer or one 7 px away removes that deadline.
TEST(PassCycle, WakeAfter) {
  const Duration t = milliseconds(1400);
  struct Case {
    const char* what;
    bool pressed;
    bool dragging;
    std::optional<Vec2> pointer;
    std::optional<Duration> tooltip, redraw_at;
    std::optional<Duration> expected;
  };
  // In the last case the deadlines are 1500, 1450 and 1420; the nearest is 1420 - 1400 = 20 ms
  // away. A deadline of 900 has passed and gives zero, not -500.
  const Case cases[] = {
      {"idle", false, false, Vec2{1, 1}, std::nullopt, std::nullopt, std::nullopt},
      {"press held 0.4 s", true, false, Vec2{50, 50}, std::nullopt, std::nullopt,
       milliseconds(100)},
      {"6 px away still counts", true, false, Vec2{56, 50}, std::nullopt, std::nullopt,
       milliseconds(100)},
      {"7 px away", true, false, Vec2{57, 50}, std::nullopt, std::nullopt, std::nullopt},
      {"dragging", true, true, Vec2{50, 50}, std::nullopt, std::nullopt, std::nullopt},
      {"pointer unknown", true, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"past deadline", false, false, std::nullopt, std::nullopt, milliseconds(900),
       Duration::zero()},
      {"earliest wins", true, false, Vec2{50, 50}, milliseconds(1450), milliseconds(1420),
       milliseconds(20)},
  };
  interaction::Press held;
  held.time = milliseconds(1000);
  held.position = {50, 50};
  for (const Case& c : cases) {
    interaction::InteractionState s;
    if (c.pressed) s.press = held;
    if (c.dragging) s.drag = interaction::Drag{Id{1}, {50, 50}, {50, 50}};
    s.pointer = c.pointer;
    const std::optional<Duration> deadlines[] = {long_press_deadline(s), c.tooltip, c.redraw_at};
    EXPECT_EQ(wake_after(deadlines, t), c.expected) << c.what;
  }

  // Through whole frames: a press on a node held still, then moved 7 px away.
  Fixture f;
  Senses click;
  click.click = true;
  // This frame exists so that the press at 1000 has a clickable node to land on.
  f.pass(900, [&](ContextState& s) { add(s, 5, 0, click); });
  f.ctx.event(input::PointerPressed{input::PointerButton{}, {50, 50}}, milliseconds(1000));
  auto out = f.pass(1400, [&](ContextState& s) { add(s, 5, 0, click); });
  ASSERT_TRUE(out);
  EXPECT_EQ(out->wake_after, milliseconds(100));
  f.ctx.event(input::PointerMoved{{57, 50}}, milliseconds(1410));
  out = f.pass(1416, [&](ContextState& s) { add(s, 5, 0, click); });
  EXPECT_EQ(out->wake_after, std::nullopt);
}

// A change of focus asks for another frame however it came about. A reveal is queued only when the
// focus is visible and has a new node to show, so a pointer click does not scroll the page.
TEST(PassCycle, FocusChangesAskForRedrawAndReveal) {
  using interaction::FocusRequest;
  struct Case {
    const char* what;
    std::optional<FocusRequest> request;
    bool visible;
    bool redraw;
    std::vector<ScrollRequest> scrolls;
  };
  const Case cases[] = {
      {"keyboard focus moves",
       FocusRequest::focus(Id{2}),
       true,
       true,
       {{Id{2}, ScrollRequest::Kind::Reveal}}},
      {"pointer focus moves", FocusRequest::focus(Id{2}), false, true, {}},
      {"focus cleared", FocusRequest::clear(), true, true, {}},
      {"focus stays", std::nullopt, true, false, {}},
  };
  Senses focus;
  focus.focus = true;
  for (const Case& c : cases) {
    Fixture f;
    f.state().interaction.focus.focused = Id{1};
    auto out = f.pass(100, [&](ContextState& s) {
      add(s, 1, 0, focus);
      add(s, 2, 0, focus);
      s.interaction.focus.request = c.request;
      s.interaction.focus_visible = c.visible;
      // A request already queued in this pass must be gone afterwards, so the expected lists hold
      // nothing but a reveal added at the end of the pass.
      s.scroll_requests.push_back({Id{9}, ScrollRequest::Kind::Top});
    });
    ASSERT_TRUE(out);
    EXPECT_EQ(out->redraw_now, c.redraw) << c.what;
    EXPECT_EQ(f.state().scroll_requests, c.scrolls) << c.what;
  }
}

// The order runs from bottom to top, so a raised root moves to the end. The press hits a child,
// and the root to raise is found among that child's ancestors.
TEST(PassCycle, PressRaisesItsFloatingRoot) {
  struct Case {
    const char* what;
    std::optional<std::uint64_t> hit_parent;  // where the clickable node sits; none: no target
    std::vector<Id> order;
  };
  const Case cases[] = {
      {"inside the second from top", 2, {Id{1}, Id{3}, Id{2}}},
      {"inside no floating root", 0, {Id{1}, Id{2}, Id{3}}},
      {"nothing hit", std::nullopt, {Id{1}, Id{2}, Id{3}}},
  };
  Senses click;
  click.click = true;
  for (const Case& c : cases) {
    Fixture f;
    auto build = [&](ContextState& s) {
      NodeIndex roots[] = {add(s, 1), add(s, 2), add(s, 3)};
      // Here 0 means the tree's root and other values count the floating roots from one: 2 picks
      // roots[1], which has Id 2.
      if (c.hit_parent) add(s, 50, *c.hit_parent == 0 ? 0 : roots[*c.hit_parent - 1], click);
    };
    // Gives the press a previous frame to hit. No layout is scripted, so the clickable node fills
    // the viewport and contains (5, 5).
    f.pass(50, build);
    f.state().floating_order.ids = {Id{1}, Id{2}, Id{3}};
    f.ctx.event(input::PointerPressed{input::PointerButton{}, {5, 5}}, milliseconds(90));
    f.pass(100, build);
    EXPECT_EQ(f.state().floating_order.ids, c.order) << c.what;
  }
}

// Dismissal passes down from parent to child. Overlay 20 stays because its anchor 10 is built; 21
// goes because 11 is not; 23 has no anchor of its own and goes with its parent 22. Root 4 was not
// built, so it leaves the floating order.
TEST(PassCycle, OverlaysLoseTheirAnchorAndRootsLeave) {
  Fixture f;
  f.state().floating_order.ids = {Id{1}, Id{2}, Id{4}};
  auto out = f.pass(100, [](ContextState& s) {
    add(s, 1);
    add(s, 2);
    add(s, 10);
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
    bool built;
    CursorShape expected;
  };
  // The middle case is a hovered id whose node is no longer built: the lookup finds nothing and
  // the default shape is used.
  const Case cases[] = {{Id{3}, true, CursorShape::Text},
                        {Id{3}, false, CursorShape::Default},
                        {std::nullopt, true, CursorShape::Default}};
  for (const Case& c : cases) {
    Fixture f;
    f.state().interaction.hovered = c.hovered;
    auto out = f.pass(100, [&](ContextState& s) {
      if (!c.built) return;
      NodeIndex i = add(s, 3);
      s.frame->nodes[i].style.edit().cursor = style::CursorShape::Text;
    });
    ASSERT_TRUE(out);
    EXPECT_EQ(out->cursor, c.expected);
  }
}

// The value is written at 1000 and left alone for 5001 ms, long enough to expire. Collecting in
// the discarded pass would take it from the repeat, which must start with the same memory.
TEST(PassCycle, MemoryIsCollectedOncePerFinishedFrame) {
  Fixture f;
  f.pass(1000, [](ContextState& s) { s.memory.insert(Id{1}, 1); });
  auto kept = f.pass(6001, [](ContextState& s) { s.discard_requested = true; });
  EXPECT_FALSE(kept);
  // Asking whether the key is there does not renew it, as the next pass still collects it.
  EXPECT_TRUE(f.state().memory.contains(Id{1})) << "a discarded pass collects nothing";
  f.pass(6001);
  EXPECT_FALSE(f.state().memory.contains(Id{1}));
}

// Actions requested between frames take effect before the next build: ScrollIntoView is already a
// Reveal request there, while Click adds no scroll request. They ask for one more frame, and the
// frame after that is quiet.
TEST(PassCycle, AccessActionsQueueRevealsAndAskForFrames) {
  Fixture f;
  f.ctx.request_action(Id{5}, access::actions::ScrollIntoView{});
  f.ctx.request_action(Id{6}, access::actions::Click{});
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

// The event alone must end the warm window, as no tooltip is built here. Starting a press, touch
// or key counts; moving or releasing does not.
TEST(PassCycle, PressesAndKeyPressesCloseTheTooltip) {
  struct Case {
    const char* what;
    Event event;
    bool closes;
  };
  const Case cases[] = {
      {"pointer press", input::PointerPressed{input::PointerButton{}, {1, 1}}, true},
      {"touch start", input::Touch{1, {1, 1}, input::TouchPhase::Started}, true},
      {"key press", input::KeyDown{{}, input::Key::from_char(U'a'), false, {}}, true},
      {"pointer move", input::PointerMoved{{1, 1}}, false},
      {"touch move", input::Touch{1, {1, 1}, input::TouchPhase::Moved}, false},
      {"key release", input::KeyUp{{}, input::Key::from_char(U'a'), {}}, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    // A warm window only a press ends; leaving a closed tooltip keeps it.
    f.state().tooltip_intent.warm_until = milliseconds(5000);
    f.ctx.event(c.event, milliseconds(90));
    f.pass(100);
    EXPECT_EQ(!f.state().tooltip_intent.warm_until, c.closes) << c.what;
  }

  // The end of a pass tells the hover intent nothing is hovered, unless a tooltip drove it.
  Fixture f;
  const overlay::HoverIntent::Candidate resting{Id{4}, {1, 1}, milliseconds(90)};
  // No tooltip reported in, so the candidate left by the build is cleared at the end of the pass.
  // Without this a tooltip could open for a node that is gone.
  f.pass(100, [&](ContextState& s) { s.tooltip_intent.candidate = resting; });
  EXPECT_FALSE(f.state().tooltip_intent.candidate);
  f.pass(116, [&](ContextState& s) {
    s.tooltip_intent.candidate = resting;
    // With this flag set the hover intent was already updated during the build, and the end of the
    // pass must leave it alone.
    s.tooltip_driven = true;
  });
  EXPECT_TRUE(f.state().tooltip_intent.candidate);
}

// A red node that fades out over 200 ms when it stops being built.
void add_fading(ContextState& s) {
  frame::Node n;
  n.id = Id{5};
  n.parent = 0;
  n.style.edit().background = tovu_gfx::Paint::solid({1, 0, 0, 1});
  n.style.edit().exit = style::Presence{};
  n.style.edit().exit->duration = milliseconds(200);
  n.style.edit().exit->opacity = 0;
  s.frame->append(std::move(n), {});
}

// Matches the exact opaque red, so a fading node counts only while its fill keeps that paint; the
// test below expects it to, even half way through the fade.
std::size_t count_red(const tovu_gfx::DisplayList& list) {
  return static_cast<std::size_t>(
      std::count_if(list.commands.begin(), list.commands.end(), [](const tovu_gfx::DrawCmd& c) {
        const auto* fill = std::get_if<tovu_gfx::cmd::Fill>(&c);
        return fill && fill->paint == tovu_gfx::Paint::solid({1, 0, 0, 1});
      }));
}

// The ghost starts at 100, the first frame without the node, and lasts 200 ms: half way at 200,
// gone at 300. Until then each frame must ask for the next, or the fade would stop. With reduced
// motion there is no ghost and no extra frame.
TEST(PassCycle, ARemovedNodePaintsOutAsAGhostAndKeepsFramesComing) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
    Fixture f;
    f.state().reduced_motion = reduced;
    // The node has to be painted once while live, since the ghost shows what was last there.
    std::optional<FrameOutput> live = f.pass(0, add_fading);
    ASSERT_TRUE(live);
    EXPECT_EQ(count_red(live->display_list), 1u);
    EXPECT_FALSE(live->redraw_now);

    // The ghost starts with the first frame that misses the node.
    for (const int ms : {100, 200}) {
      std::optional<FrameOutput> fading = f.pass(ms);
      ASSERT_TRUE(fading);
      EXPECT_EQ(count_red(fading->display_list), reduced ? 0u : 1u) << ms;
      EXPECT_EQ(fading->redraw_now, !reduced) << ms;
      EXPECT_EQ(f.ctx.wants_redraw(), !reduced) << ms;
    }

    std::optional<FrameOutput> gone = f.pass(300);
    ASSERT_TRUE(gone);
    EXPECT_EQ(count_red(gone->display_list), 0u);
    EXPECT_FALSE(gone->redraw_now);
  }
}

TEST(PassCycle, TheDebugOverlayDrawsOverTheFrameOnlyWhenSwitchedOn) {
  Fixture f;
  auto strokes = [](const FrameOutput& out) {
    return std::count_if(out.display_list.commands.begin(), out.display_list.commands.end(),
                         [](const tovu_gfx::DrawCmd& c) {
                           return std::holds_alternative<tovu_gfx::cmd::Stroke>(c);
                         });
  };
  EXPECT_EQ(strokes(*f.pass(0, add_fading)), 0);
  f.state().debug_overlay.show_boxes = true;
  std::optional<FrameOutput> out = f.pass(16, add_fading);
  ASSERT_TRUE(out);
  EXPECT_EQ(strokes(*out), 2);  // the root and the node
  // The last command being a stroke shows that the overlay is recorded after the frame's own
  // drawing.
  EXPECT_TRUE(std::holds_alternative<tovu_gfx::cmd::Stroke>(out->display_list.commands.back()));
}

TEST(PassCycleDeathTest, EndPassTwice) {
  Fixture f;
  // Completes its frame, so the end_pass below finds no pass in progress.
  f.pass(100);
  EXPECT_DEATH(f.ctx.end_pass(), "end_pass needs a pass in progress, call begin_pass first");
}

}  // namespace
}  // namespace tovu_ui
