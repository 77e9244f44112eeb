#include "tovu_platform/window_backend/window_surface.h"

#include <gtest/gtest.h>

namespace tovu_platform::window_backend {
namespace {

TEST(WindowAttributes, IconMustHoldFourBytesAPixel) {
  WindowConfig bad = WindowConfig{}.with_icon({std::vector<std::uint8_t>(16383), 64, 64});
  auto a = window_attributes(bad);
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error().kind, PlatformError::Kind::WindowCreation);
  EXPECT_EQ(a.error().message(),
            "the window icon is 64 by 64 pixels but has 16383 bytes of pixels, and it needs "
            "width * height * 4 (16384). Give it RGBA pixels, four bytes each");
  WindowConfig good = WindowConfig{}.with_icon({std::vector<std::uint8_t>(16384), 64, 64});
  EXPECT_TRUE(window_attributes(good).has_value());
}

TEST(WindowAttributes, TitleBarSizeAndClass) {
  WindowConfig c = WindowConfig{}.with_app_id("first").with_app_id("orvik");
  c.native_title_bar = false;
  c.resizable = false;
  c.size = {1100, 720};
  auto a = window_attributes(c);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->app_id, "orvik");
  EXPECT_EQ(a->width, 1100);
  EXPECT_EQ(a->height, 720);
  EXPECT_NE(a->flags & SDL_WINDOW_BORDERLESS, 0u);
  EXPECT_EQ(a->flags & SDL_WINDOW_RESIZABLE, 0u);
  auto plain = window_attributes(WindowConfig{});
  EXPECT_EQ(plain->title, "tovu");
  EXPECT_EQ(plain->flags & SDL_WINDOW_BORDERLESS, 0u);
  EXPECT_NE(plain->flags & SDL_WINDOW_RESIZABLE, 0u);
}

TEST(PlatformError, DebugForm) {
  PlatformError e{PlatformError::Kind::Surface, "no \"surface\""};
  EXPECT_EQ(e.debug(), "Surface(\"no \\\"surface\\\"\")");
}

}  // namespace
}  // namespace tovu_platform::window_backend
