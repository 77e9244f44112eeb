/*
 * Feeds timestamped events into an `InputState` and checks the fields they leave behind, along
 * with key equality, case folding and the velocity tracker by themselves. Fixture tests send
 * events through `at`, and `press` builds a full click from two of them. Calls to `begin_frame`
 * separate what happened in one frame from what is still held, so where they stand decides what a
 * later check proves. Tests that run several scenarios assign a new `InputState` between them,
 * since `s` carries click and key history over.
 */
#include "tovu_core/input/input_state.h"

#include <gtest/gtest.h>

namespace tovu_core::input {
namespace {

using namespace std::chrono_literals;

constexpr auto PRIMARY = PointerButton::primary();
constexpr auto SECONDARY = PointerButton::secondary();
constexpr auto CODE_A = static_cast<KeyCode>(4);

struct Input : ::testing::Test {
  InputState s;
  void at(Duration t, Event e) { s.apply({std::move(e), t}); }
  // Press and release share one time and place, so the button is up again before the next call; a
  // press of a held button would not be counted.
  std::uint32_t press(Duration t, Vec2 p, PointerButton b = PRIMARY) {
    at(t, PointerPressed{b, p});
    at(t, PointerReleased{b, p});
    return s.last_press.count;
  }
};

TEST(FoldCase, LowersSingleCharacterMappingsOnly) {
  EXPECT_EQ(fold_case(Key::from_char(U'A')), Key::from_char(U'a'));
  EXPECT_EQ(fold_case(Key::from_char(U'Ä')), Key::from_char(U'ä'));
  EXPECT_EQ(fold_case(Key::from_char(U'7')), Key::from_char(U'7'));
  // U+0130 lowers to two characters: unchanged.
  EXPECT_EQ(fold_case(Key::from_char(U'\u0130')), Key::from_char(U'\u0130'));
  EXPECT_EQ(fold_case(Key::from_named(NamedKey::Enter)), Key::from_named(NamedKey::Enter));
}

TEST(Keys, EqualityAndNames) {
  // Tab and `x` sit in fields that an unidentified key does not use, so equality has to ignore
  // them.
  Key odd_unidentified{KeyKind::Unidentified, NamedKey::Tab, 0, U'x'};
  EXPECT_EQ(odd_unidentified, Key::unidentified());
  Key stray_char{KeyKind::Named, NamedKey::Tab, 0, U'x'};
  EXPECT_EQ(stray_char, Key::from_named(NamedKey::Tab));
  // The named key and the character it would type are different keys.
  EXPECT_NE(Key::from_named(NamedKey::Tab), Key::from_char(U'\t'));
  const Key keys[] = {Key::from_char(U'a'), Key::from_named(NamedKey::F24)};
  EXPECT_TRUE(Key::slice_contains(keys, Key::from_named(NamedKey::F24)));
  EXPECT_FALSE(Key::slice_contains(keys, Key::from_char(U'b')));
  EXPECT_EQ(named_key_name(NamedKey::F1), "F1");
  // Pins the numeric value, so inserting an enumerator before F24 fails here even if the names
  // still match.
  EXPECT_EQ(static_cast<int>(NamedKey::F24), 45);
  EXPECT_EQ(named_key_name(NamedKey::VolumeMute), "VolumeMute");
  EXPECT_EQ(static_cast<int>(NamedKey::VolumeMute), 55);
  EXPECT_EQ(PointerButton::other(7), PointerButton::other(7));
  EXPECT_NE(PointerButton::other(7), PointerButton::other(8));
  // The number distinguishes buttons of the other kind only; for Back, 3 and 9 compare equal.
  EXPECT_EQ((PointerButton{PointerButtonKind::Back, 3}), (PointerButton{PointerButtonKind::Back, 9}));
}

TEST_F(Input, ShiftedLetterIsReleasedByKeyOrByCode) {
  Modifiers shift{.shift = true};
  // The release may name a different key than the press did. The third one names Shift, so only
  // the shared CODE_A leads back to the held letter.
  for (Key up : {Key::from_char(U'a'), Key::from_char(U'A'), Key::from_named(NamedKey::Shift)}) {
    s = InputState{};
    at(0ms, KeyDown{shift, Key::from_char(U'A'), false, CODE_A});
    EXPECT_TRUE(s.key_pressed(Key::from_char(U'a')));
    EXPECT_TRUE(s.codes_pressed.contains(CODE_A));
    s.begin_frame();
    at(10ms, KeyUp{{}, up, CODE_A});
    EXPECT_TRUE(s.keys_released.contains(Key::from_char(U'a')));
    EXPECT_TRUE(s.keys_down.empty());
    EXPECT_TRUE(s.codes_released.contains(CODE_A));
    EXPECT_TRUE(s.code_keys.empty());
  }
}

TEST_F(Input, AutoRepeat) {
  Key x = Key::from_char(U'x');
  at(0ms, KeyDown{{}, x, false, CODE_A});
  // Clears the first press from the frame, so the checks below see the effect of the repeat alone.
  s.begin_frame();
  at(500ms, KeyDown{{}, x, true, CODE_A});
  EXPECT_TRUE(s.keys_repeated.contains(x));
  EXPECT_FALSE(s.key_pressed(x));
  EXPECT_FALSE(s.codes_pressed.contains(CODE_A));
  // The repeat at 500 ms must not overwrite the time the key went down.
  EXPECT_EQ(s.keys_down.at(x), 0ms);
  // A repeat of a key we never saw go down (focus arrived while it was held).
  Key y = Key::from_char(U'y');
  at(600ms, KeyDown{{}, y, true, static_cast<KeyCode>(5)});
  // The key becomes held without being reported as pressed.
  EXPECT_TRUE(s.key_down(y));
  EXPECT_TRUE(s.keys_repeated.contains(y));
  EXPECT_FALSE(s.key_pressed(y));
}

TEST_F(Input, ClickCounting) {
  EXPECT_EQ(press(0ms, {10, 10}), 1u);
  EXPECT_EQ(press(400ms, {10, 10}), 2u);
  // The pointer moved by (1, 2), about 2.2 pixels, which is still close enough to continue the
  // series.
  EXPECT_EQ(press(800ms, {11, 12}), 3u);
  EXPECT_EQ(press(1300ms, {11, 12}), 4u);  // exactly 0.5 s counts

  struct Case {
    const char* name;
    // Runs after a first press at 0 ms and before the second one at `gap`.
    void (*between)(Input&);
    Duration gap;
    PointerButton button;
  };
  // Each case breaks one condition of a valid double click. In the first, the second press is back
  // at (10, 10), so the movement in between is enough to restart the count.
  const Case restarts[] = {
      {"moved 5 pixels", [](Input& t) { t.at(100ms, PointerMoved{{15, 10}}); }, 400ms, PRIMARY},
      {"waited 0.6 s", [](Input&) {}, 600ms, PRIMARY},
      {"other button", [](Input&) {}, 400ms, SECONDARY},
      {"pointer left", [](Input& t) { t.at(100ms, PointerLeft{}); }, 400ms, PRIMARY},
  };
  for (const Case& c : restarts) {
    s = InputState{};
    press(0ms, {10, 10});
    c.between(*this);
    EXPECT_EQ(press(c.gap, {10, 10}, c.button), 1u) << c.name;
  }
  // A time earlier than the last press restarts too.
  s = InputState{};
  // Both presses share a place and are only 100 ms apart, so the reversed order alone causes the
  // restart.
  press(1s, {0, 0});
  EXPECT_EQ(press(900ms, {0, 0}), 1u);
}

TEST_F(Input, PressOfHeldButtonOnlyMovesThePointer) {
  at(0ms, PointerPressed{PRIMARY, {0, 0}});
  // Without this the first press would still be in the frame and `button_pressed` would be true.
  s.begin_frame();
  at(50ms, PointerPressed{PRIMARY, {3, 0}});
  EXPECT_FALSE(s.button_pressed(PRIMARY));
  EXPECT_EQ(s.last_press.count, 1u);
  EXPECT_EQ(s.last_press.time, 0ms);
  EXPECT_EQ(s.pointer, (Vec2{3, 0}));
  // Both presses record a sample, including the one that does not count as a click.
  EXPECT_EQ(s.velocity.samples().size(), 2u);
}

TEST_F(Input, PointerAndScrollDeltas) {
  at(0ms, PointerMoved{{5, 5}});
  // The first known position has nothing to be measured from, so it gives no delta.
  EXPECT_EQ(s.pointer_delta, (Vec2{0, 0}));
  at(1ms, PointerMoved{{8, 9}});
  EXPECT_EQ(s.pointer_delta, (Vec2{3, 4}));
  at(2ms, PointerLeft{});
  EXPECT_FALSE(s.pointer);
  at(3ms, PointerMoved{{100, 100}});
  // Coming back at (100, 100) adds no jump from (8, 9); the delta gathered earlier in the frame
  // stays.
  EXPECT_EQ(s.pointer_delta, (Vec2{3, 4}));
  for (int i = 0; i < 3; ++i) at(4ms, Scroll{ScrollUnit::Lines, {0, 1}, {}});
  at(5ms, Scroll{ScrollUnit::Pixels, {2, 0}, {}});
  // Three steps of one line make 120, so a line counts as 40 pixels, and the pixel scroll adds its
  // 2 unscaled.
  EXPECT_EQ(s.scroll_delta, (Vec2{2, 120}));
  s.begin_frame();
  EXPECT_EQ(s.scroll_delta, (Vec2{0, 0}));
  EXPECT_EQ(s.pointer, (Vec2{100, 100}));
}

TEST_F(Input, FocusLossReleasesEverything) {
  Modifiers cmd{.cmd = true};
  at(0ms, KeyDown{cmd, Key::from_named(NamedKey::Super), false, static_cast<KeyCode>(1)});
  at(1ms, KeyDown{cmd, Key::from_char(U'q'), false, static_cast<KeyCode>(2)});
  at(2ms, PointerPressed{PRIMARY, {1, 1}});
  at(3ms, Touch{9, {1, 1}, TouchPhase::Started});
  // Empties the per-frame sets, so the releases found below come from the focus change.
  s.begin_frame();
  at(4ms, FocusChanged{false});
  EXPECT_TRUE(s.keys_released.contains(Key::from_named(NamedKey::Super)));
  EXPECT_TRUE(s.keys_released.contains(Key::from_char(U'q')));
  EXPECT_EQ(s.codes_released.size(), 2u);
  EXPECT_TRUE(s.button_released(PRIMARY));
  EXPECT_TRUE(s.keys_down.empty() && s.codes_down.empty() && s.buttons_down.empty());
  EXPECT_EQ(s.modifiers, Modifiers{});
  EXPECT_FALSE(s.last_press.button);
  EXPECT_FALSE(s.active_touch);
  EXPECT_TRUE(s.velocity.samples().empty());
  EXPECT_TRUE(s.code_keys.empty());
}

TEST_F(Input, TouchesTrackOneFingerWithoutThePointer) {
  at(0ms, Touch{1, {0, 0}, TouchPhase::Started});
  at(10ms, Touch{2, {50, 50}, TouchPhase::Started});  // ignored
  at(20ms, Touch{2, {60, 50}, TouchPhase::Moved});     // ignored
  at(50ms, Touch{1, {10, 0}, TouchPhase::Ended});
  EXPECT_FALSE(s.active_touch);
  EXPECT_FALSE(s.pointer);
  // Ending a touch keeps its samples: 10 pixels in 50 ms is 200 per second. Samples from finger 2
  // near (50, 50) would spoil this value.
  EXPECT_EQ(s.pointer_velocity(60ms), (Vec2{200, 0}));
  at(70ms, Touch{3, {0, 0}, TouchPhase::Started});
  at(80ms, Touch{3, {5, 0}, TouchPhase::Cancelled});
  // Unlike an ended touch, a cancelled one leaves no velocity behind.
  EXPECT_TRUE(s.velocity.samples().empty());
}

TEST(Velocity, WindowAndBounds) {
  PointerVelocityTracker v;
  v.record({0, 0}, 0ms);
  v.record({10, 0}, 50ms);
  // Measured between the samples, 10 / 0.05 s, and not up to the time of the query, which would
  // give about 167.
  EXPECT_EQ(v.velocity(60ms), (Vec2{200, 0}));
  // The newest sample is 150 ms old by now, so the pointer counts as resting.
  EXPECT_EQ(v.velocity(200ms), (Vec2{0, 0}));
  // Time going backwards drops the history.
  v.record({0, 0}, 40ms);
  EXPECT_EQ(v.samples().size(), 1u);
  EXPECT_EQ(v.velocity(40ms), (Vec2{0, 0}));

  PointerVelocityTracker many;
  // Steps of 0.4 ms put 200 samples within 79.6 ms, inside the time window, so only the cap on
  // their number can drop some.
  for (int i = 0; i < 200; ++i) many.record({static_cast<float>(i), 0}, std::chrono::microseconds(i * 400));
  ASSERT_EQ(many.samples().size(), 128u);
  // The oldest 200 - 128 = 72 samples went, leaving number 72 in front.
  EXPECT_EQ(many.samples().front().position.x, 72.0f);
  // Samples older than 100 ms before the newest are dropped.
  PointerVelocityTracker old;
  old.record({0, 0}, 0ms);
  old.record({1, 0}, 100ms);
  // A sample exactly 100 ms old is kept; at 101 ms it goes.
  EXPECT_EQ(old.samples().size(), 2u);
  old.record({2, 0}, 101ms);
  EXPECT_EQ(old.samples().size(), 2u);
  EXPECT_EQ(old.samples().front().time, 100ms);
}

}  // namespace
}  // namespace tovu_core::input
