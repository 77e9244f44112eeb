/*
 * Draws one text field in several states and compares each display list with a stored golden. The
 * scene keeps its context, text and clock from frame to frame, while configure is applied to a
 * newly built field every time. A queued event shows up only in a later frame, so tests that send
 * one draw again before comparing.
 */
#include <gtest/gtest.h>

#include "tovu_ui/tests/golden_frame.h"
#include "tovu_ui/widget/text_input.h"

namespace tovu_ui::widget {
namespace {

using std::chrono::milliseconds;
using tovu_core::geom::Vec2;
namespace input = tovu_core::input;

constexpr Vec2 kSize{240, 96};
constexpr Id kField{0x601D};

struct Scene {
  Context ctx = Context::with_theme(style::Theme::dark());
  std::string text;
  std::function<TextInput(TextInput)> configure = [](TextInput t) { return t; };
  int now = 0;

  FrameOutput frame(bool focus = false) {
    // Time moves 16 ms per frame, and event() stamps its input 1 ms after the last frame: with now
    // at 48, the event is at 49 and the next frame at 64.
    now += 16;
    return testing::draw_frame(
        ctx, kSize, 1,
        [&](ui::Ui& ui) {
          if (focus) ui.request_focus(kField);
          configure(ui.text_input(text).with_id(kField).width(layout::Size::fixed(200))).show();
        },
        milliseconds(now));
  }
  // Laid out, then focused with the caret at the end.
  void focus() {
    frame();
    frame(true);
    frame();
  }
  void event(input::Event e) { ctx.event(std::move(e), milliseconds(now + 1)); }
};

TEST(TextInputGolden, EmptyFieldShowsItsPlaceholder) {
  Scene s;
  s.configure = [](TextInput t) { return std::move(t).placeholder("Search levels"); };
  s.frame();
  testing::expect_golden("text_input_placeholder", s.frame().display_list, kSize, 1);
}

TEST(TextInputGolden, SelectionWithTheCaret) {
  Scene s;
  s.text = "Stereo Madness";
  s.focus();
  // The text is 14 bytes long with the caret at 14, so three steps left select bytes 11 to 14,
  // "ess", with the caret at 11.
  s.event(input::KeyDown{{.shift = true}, input::Key::from_named(input::NamedKey::ArrowLeft)});
  s.event(input::KeyDown{{.shift = true}, input::Key::from_named(input::NamedKey::ArrowLeft)});
  s.event(input::KeyDown{{.shift = true}, input::Key::from_named(input::NamedKey::ArrowLeft)});
  testing::expect_golden("text_input_selection", s.frame().display_list, kSize, 1);
}

TEST(TextInputGolden, PasswordShowsBullets) {
  Scene s;
  s.text = "hunter2";
  s.configure = [](TextInput t) { return std::move(t).password(); };
  s.focus();
  testing::expect_golden("text_input_password", s.frame().display_list, kSize, 1);
}

TEST(TextInputGolden, CompositionIsUnderlined) {
  Scene s;
  s.text = "Level ";
  s.focus();
  s.event(input::ImePreedit{"ka", std::pair<std::size_t, std::size_t>{0, 2}});
  testing::expect_golden("text_input_composition", s.frame().display_list, kSize, 1);
}

TEST(TextInputGolden, MultiLineWithRows) {
  Scene s;
  // Five lines in a field of three rows, so the text is taller than what it shows.
  s.text = "Back on Track\nPolargeist\nDry Out\nBase After Base\nCant Let Go";
  s.configure = [](TextInput t) { return std::move(t).multiline().rows(3); };
  s.frame();
  s.frame();
  testing::expect_golden("text_input_rows", s.frame().display_list, kSize, 1);
}

}  // namespace
}  // namespace tovu_ui::widget
