/*
 * Checks how a resize border turns pointer positions into zones and cursor shapes, and when an App
 * offers one. Presses go through event(), whose result is compared with a zone code; moves,
 * resizes and leaving go through it too, and cursor() then reflects the state they left behind.
 * The App tests need no window: they set fields and look at what border() returns.
 */
#include "tovu/resize_border.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tovu/app.h"
#include "tovu_ui/style/style.h"

namespace tovu {
namespace {

namespace input = tovu_core::input;
using tovu_ui::CursorShape;

// The codes expected from event(); kNone marks a press that the border leaves alone.
constexpr std::uint8_t N = 0, S = 1, E = 2, W = 3, NE = 4, NW = 5, SE = 6, SW = 7, kNone = 255;

// The points in the tests below depend on these numbers: with width 6, the right strip begins near
// x = 1094 and the bottom one near y = 714.
ResizeBorder border() {
  ResizeBorder b;
  b.width = 6;
  b.window_size = {1100, 720};
  return b;
}

input::Event press(float x, float y, input::PointerButton button = input::PointerButton::primary()) {
  return input::PointerPressed{button, {x, y}};
}

TEST(ResizeBorder, ZonesAtSixPixels) {
  struct Case {
    float x, y;
    std::uint8_t want;
  };
  // Corners reach further along an edge than the border is deep: at y = 3, x = 11 is still NW
  // while x = 13 is N. Points outside the window, such as x = -1 or x = 1100, hit nothing.
  const Case cases[] = {
      {3, 3, NW},      {11, 3, NW},     {13, 3, N},     {1097, 360, E},  {550, 360, kNone},
      {1090, 2, NE},   {3, 715, SW},    {550, 719, S},  {1099, 719, SE}, {2, 360, W},
      {3, 11, NW},     {3, 13, W},      {-1, 3, kNone}, {1100, 3, kNone},
  };
  for (const Case& c : cases) {
    ResizeBorder b = border();
    EXPECT_EQ(b.event(press(c.x, c.y)), c.want) << c.x << ", " << c.y;
  }
}

TEST(ResizeBorder, PassesWhenMaximisedOtherButtonOrNoWidth) {
  ResizeBorder b = border();
  EXPECT_EQ(b.event(press(3, 3, input::PointerButton::secondary())), kNone);
  b.maximized = true;
  EXPECT_EQ(b.event(press(3, 3)), kNone);
  ResizeBorder none = border();
  none.width = 0;
  // Even the outermost pixel passes when the width is zero.
  EXPECT_EQ(none.event(press(0, 0)), kNone);
}

TEST(ResizeBorder, CursorFollowsThePointerAndTheWindowSize) {
  ResizeBorder b = border();
  EXPECT_EQ(b.cursor(), std::nullopt);  // pointer not known yet
  b.event(input::PointerMoved{{2, 715}});
  EXPECT_EQ(b.cursor(), CursorShape::ResizeNesw);
  b.event(input::PointerMoved{{550, 717}});
  EXPECT_EQ(b.cursor(), CursorShape::ResizeNs);
  // No pointer event follows: the remembered point (550, 717) was 3 pixels from the bottom at
  // height 720 and is 183 away at 900, so the cursor must change by the resize alone.
  b.event(input::Resized{{1100, 900}});
  EXPECT_EQ(b.cursor(), std::nullopt);
  b.event(input::PointerMoved{{1099, 450}});
  EXPECT_EQ(b.cursor(), CursorShape::ResizeEw);
  b.event(input::PointerLeft{});
  EXPECT_EQ(b.cursor(), std::nullopt);
}

TEST(App, ResizeBorderOnlyForResizableWindowsWithoutTitleBar) {
  struct Case {
    const char* name;
    std::optional<float> width;
    bool native_title_bar, resizable;
    std::optional<float> want;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"set", 6, false, true, 6},
      {"negative clamps to zero", -3, false, true, 0},
      {"not a number counts as zero", nan, false, true, 0},
      {"native title bar", 6, true, true, std::nullopt},
      {"not resizable", 6, false, false, std::nullopt},
      {"unset", std::nullopt, false, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    app.resize_border = c.width;
    app.config.native_title_bar = c.native_title_bar;
    app.config.resizable = c.resizable;
    auto b = app.border();
    // Has to stop the case on a mismatch, as *c.want is read below whenever a border exists.
    ASSERT_EQ(b.has_value(), c.want.has_value());
    if (b) {
      EXPECT_EQ(b->width, *c.want);
    }
  }
}

TEST(App, BuildersReplace) {
  App app = App{}.icon({1, 2, 3, 4}, 1, 1);
  ASSERT_TRUE(app.config.icon.has_value());
  EXPECT_EQ(app.config.icon->width, 1u);
  EXPECT_FALSE(app.theme.has_value());
  // A copied handle must refer to the same shared state as the App's own.
  tovu_platform::WakeHandle clone = app.wake_handle;
  EXPECT_TRUE(clone.shares_with(app.wake_handle));
}

}  // namespace
}  // namespace tovu
