/*
 * Checks how events, frame outputs and redraw times pass through Control, and what AppliedOutputs
 * sends on to the window. A recording handler and a recording output target take the place of the
 * UI and the window, so the tests compare what arrived and in which order. NoClipboard serves as
 * the clipboard, which keeps the tests off the system one.
 */
#include "tovu_platform/control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace tovu_platform {
namespace {

namespace input = tovu_core::input;
using namespace std::chrono_literals;

// Records what reaches the UI; claims primary presses left of x = 5 as a west resize.
class RecordingHandler final : public WindowHandler {
 public:
  std::vector<Event> seen;
  std::uint8_t claim(const Event& e) override {
    const auto* p = std::get_if<input::PointerPressed>(&e);
    return p && p->position.x < 5 ? 3 : kNoDirection;
  }
  void event(const Event& e, Duration) override { seen.push_back(e); }
  FrameOutput frame(const FrameParams&, Frame&) override { return {}; }
};

Event key(char32_t c, input::Modifiers m) {
  return input::KeyDown{m, input::Key::from_char(c), false, input::KeyCode{21}};
}

TEST(ControlDeliver, CommandVPastesBeforeTheKey) {
  struct Case {
    const char* name;
    std::optional<std::string> clipboard;
    Event event;
    // nullopt means no Paste may arrive, which differs from a Paste of empty text.
    std::optional<std::string> pasted;
  };
  const input::Modifiers cmd{false, false, false, true};
  const input::Modifiers cmd_alt{false, false, true, true};
  const input::Modifiers ctrl{false, true, false, false};
  const Case cases[] = {
      {"text", "hello", key(U'v', cmd), "hello"},
      {"upper case", "hello", key(U'V', cmd), "hello"},
      {"empty text still pastes", "", key(U'v', cmd), ""},
      {"no text", std::nullopt, key(U'v', cmd), std::nullopt},
      {"alt held", "hello", key(U'v', cmd_alt), std::nullopt},
      {"control is not command", "hello", key(U'v', ctrl), std::nullopt},
      {"other key", "hello", key(U'c', cmd), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NoClipboard clip;
    if (c.clipboard) clip.set_text(*c.clipboard);
    RecordingHandler h;
    Control control;
    control.deliver(h, c.event, 5ms, clip);
    EXPECT_TRUE(control.redraw);
    EXPECT_EQ(control.now, 5ms);
    // The key arrives in every case, so a paste makes two events and its absence one.
    ASSERT_EQ(h.seen.size(), c.pasted ? 2u : 1u);
    if (c.pasted) {
      EXPECT_EQ(std::get<input::Paste>(h.seen[0]).text, *c.pasted);
    }
    EXPECT_TRUE(std::holds_alternative<input::KeyDown>(h.seen.back()));
  }
}

// The press at x = 2 falls in the claimed zone and turns into a request; the one at x = 50 goes to
// the handler, so each press ends up in exactly one place.
TEST(ControlDeliver, ClaimedPressBecomesAResizeRequest) {
  NoClipboard clip;
  RecordingHandler h;
  Control control;
  control.deliver(h, input::PointerPressed{input::PointerButton::primary(), {2, 50}}, 1ms, clip);
  control.deliver(h, input::PointerPressed{input::PointerButton::primary(), {50, 50}}, 2ms, clip);
  ASSERT_EQ(control.requests.size(), 1u);
  EXPECT_EQ(control.requests[0], (WindowRequest{WindowRequest::Kind::DragResize, 3}));
  ASSERT_EQ(h.seen.size(), 1u);
  EXPECT_EQ(std::get<input::PointerPressed>(h.seen[0]).position.x, 50);
}

// The waiting text was set before the event, so this also shows that deliver flushes text the
// event itself did not produce.
TEST(ControlDeliver, CopiedTextIsFlushedAndCloseEndsTheLoop) {
  NoClipboard clip;
  RecordingHandler h;
  Control control;
  control.copied_text = "old";
  control.copied_text = "new";  // the newer copy wins
  control.deliver(h, input::CloseRequested{}, 1ms, clip);
  EXPECT_EQ(clip.text(), "new");
  EXPECT_FALSE(control.copied_text.has_value());
  EXPECT_TRUE(control.close);
}

// Both frames count from now = 10 s: the first asks for 12 s and the second for 10.5 s, and the
// earlier time stays. The newer frame replaces the cursor, while requests add up.
TEST(PassToPlatform, SchedulesRedrawsAndCopiesRequests) {
  Control control;
  control.now = 10s;
  FrameOutput a;
  a.wake_after = 2s;
  a.cursor = CursorShape::Text;
  a.window_requests = {{WindowRequest::Kind::SetMaximized, 1}, {WindowRequest::Kind::StartDrag, 0}};
  a.copied_text = "copied";
  pass_to_platform(std::move(a), control);
  FrameOutput b;
  b.wake_after = 500ms;
  b.cursor = CursorShape::Pointer;
  pass_to_platform(std::move(b), control);
  EXPECT_EQ(control.redraw_at, 10s + 500ms);
  EXPECT_FALSE(control.redraw);
  EXPECT_EQ(control.cursor, CursorShape::Pointer);
  EXPECT_EQ(control.copied_text, "copied");  // a frame without a copy keeps the waiting one
  EXPECT_EQ(control.requests.size(), 2u);

  // A zero delay sets redraw directly and must leave the scheduled 10.5 s alone.
  FrameOutput now;
  now.wake_after = 0s;
  now.quit = true;
  pass_to_platform(std::move(now), control);
  EXPECT_TRUE(control.redraw);
  EXPECT_TRUE(control.close);
  EXPECT_EQ(control.redraw_at, 10s + 500ms);
}

// With now at 1 s the sum would overflow, so the redraw time stops at Duration::max().
TEST(Control, RedrawAfterSaturatesAndClockWaits) {
  Control control;
  control.now = 1s;
  control.request_redraw_after(Duration::max());
  EXPECT_EQ(control.redraw_at, Duration::max());
  Clock clock;
  EXPECT_FALSE(clock.wait_flow(std::nullopt).has_value());
  EXPECT_EQ(clock.wait_flow(0ns), Duration::zero());
  // Some time passes between the two clock readings, so the wait comes out a little under an hour;
  // 59 min leaves room for a slow machine.
  auto wait = clock.wait_flow(clock.elapsed() + 1h);
  ASSERT_TRUE(wait.has_value());
  EXPECT_GT(*wait, 59min);
}

// Logs each call as a word, so one vector comparison checks both the calls and their order.
class RecordingTarget final : public OutputTarget {
 public:
  std::vector<std::string> calls;
  void show_cursor(CursorShape s) override {
    calls.push_back(s == CursorShape::Pointer ? "pointer" : "other cursor");
  }
  void hide_cursor() override { calls.push_back("hide"); }
  void allow_ime(bool on) override { calls.push_back(on ? "ime on" : "ime off"); }
  void set_ime_purpose(bool password) override {
    calls.push_back(password ? "purpose password" : "purpose normal");
  }
  void set_ime_area(const tovu_core::geom::Rect& r) override {
    calls.push_back("area " + std::to_string(static_cast<int>(r.min.x)));
  }
};

// Pointer differs from the initial Default, so the first apply sends it; the equal second one adds
// nothing.
TEST(AppliedOutputs, ChangesOnlyWhatChanged) {
  RecordingTarget t;
  AppliedOutputs applied;
  Control control;
  control.cursor = CursorShape::Pointer;
  applied.apply(t, control);
  applied.apply(t, control);  // an equal frame
  control.cursor = CursorShape::Hidden;
  applied.apply(t, control);
  EXPECT_EQ(t.calls, (std::vector<std::string>{"pointer", "hide"}));

  t.calls.clear();
  // Kind 1 is a password field: entering it sends purpose, permission and area. Moving the caret
  // sends the area alone, and leaving turns input methods off once, even when applied twice.
  control.text_input_area = {tovu_core::geom::Rect::from_xywh(10, 0, 2, 16), 1};
  applied.apply(t, control);
  control.text_input_area.caret = tovu_core::geom::Rect::from_xywh(20, 0, 2, 16);
  applied.apply(t, control);
  applied.apply(t, control);
  control.text_input_area.kind = TextInputRequest::kNone;
  applied.apply(t, control);
  applied.apply(t, control);
  EXPECT_EQ(t.calls, (std::vector<std::string>{"purpose password", "ime on", "area 10", "area 20",
                                               "ime off"}));
}

// Empty text counts as text, and debug() escapes the inner quote.
TEST(NoClipboard, KeepsTextInsideTheWindow) {
  NoClipboard c;
  EXPECT_FALSE(c.text().has_value());
  EXPECT_EQ(c.debug(), "NoClipboard { text: None }");
  c.set_text("");
  EXPECT_EQ(c.text(), "");
  c.set_text("a\"b");
  EXPECT_EQ(c.debug(), "NoClipboard { text: Some(\"a\\\"b\") }");
}

}  // namespace
}  // namespace tovu_platform
