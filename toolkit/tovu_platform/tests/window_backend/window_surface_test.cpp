/*
 * Checks how a WindowConfig becomes window attributes, how a PlatformError prints, and that the
 * two present routes of WindowSurface agree. The route test draws the same pixels through both
 * surfaces, frame after frame, and copies what each presents into a Shown. After each frame it
 * compares both the shown pixels and the pixels each surface remembers, so a difference is caught
 * at the frame where it starts.
 */
#include "tovu_platform/window_backend/window_surface.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <random>

namespace tovu_platform::window_backend {
namespace {

// 64 * 64 * 4 = 16384, so the first icon is one byte short and must be refused; the second fits
// exactly.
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
  // The second with_app_id replaces the first, so the class is "orvik".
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

// What a window shows: the parts of its surface that were presented.
struct Shown {
  // Rows lie one after another without padding, so pixel x, y is at y * width + x.
  std::vector<std::uint32_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // Copies just the presented rectangles out of the window's surface. What lies outside them keeps
  // its older pixels, so damage that a route fails to present shows up as a stale area.
  void take(SDL_Window* window, const std::optional<std::vector<PresentRect>>& rects) {
    const SDL_Surface* s = SDL_GetWindowSurface(window);
    const auto w = static_cast<std::uint32_t>(s->w), h = static_cast<std::uint32_t>(s->h);
    // A PresentRect lists its size first and then its origin.
    std::vector<PresentRect> all{{w, h, 0, 0}};
    if (!rects || w != width || h != height) {
      pixels.assign(std::size_t{w} * h, 0);
      width = w;
      height = h;
    }
    const bool partial = rects.has_value() && w == width;
    for (const PresentRect& r : partial ? *rects : all) {
      for (std::uint32_t y = r.y; y < r.y + r.height; ++y) {
        // The surface's rows are pitch bytes apart, which may be more than width * 4, so the copy
        // goes row by row.
        std::memcpy(&pixels[std::size_t{y} * w + r.x],
                    static_cast<const std::uint8_t*>(s->pixels) + std::size_t{y} * s->pitch +
                        std::size_t{r.x} * 4,
                    std::size_t{r.width} * 4);
      }
    }
  }
};

// The damage-only route shows and remembers what the plain route does, over frames of random
// damage (fractional, partly outside), whole frames and a resize; SDL's dummy driver stands in
// for the display.
TEST(WindowSurface, DamageOnlyRouteShowsWhatThePlainRouteShows) {
  // SDL reads the driver's name when video starts, so it must be set before that.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    WindowConfig config;
    config.size = {64, 48};
    auto plain = WindowSurface::create(config, WindowSurface::Route::Plain);
    auto damage_only = WindowSurface::create(config, WindowSurface::Route::DamageOnly);
    ASSERT_TRUE(plain && damage_only);
    WindowSurface* routes[] = {&*plain, &*damage_only};
    Shown shown[2];
    // A fixed seed, so a failing frame number can be reproduced.
    std::mt19937 rng(40);
    // Reaches 8 pixels beyond both ends, so some rectangles cross the edge or miss the window
    // altogether.
    auto coordinate = [&](float limit) {
      return std::uniform_real_distribution<float>(-8, limit + 8)(rng);
    };
    for (int n = 0; n < 120; ++n) {
      // Frame 60 is also a multiple of ten, so it has no damage list and is drawn whole at the new
      // size.
      const bool resized = n == 60;
      if (resized) {
        for (WindowSurface* s : routes) {
          SDL_SetWindowSize(s->window(), 50, 70);
          // No SDL events are handled here, so the surface has to be told of the new size
          // directly.
          s->reshaped();
        }
      }
      std::optional<std::vector<DamageRect>> damage;
      if (n % 10 != 0) {
        damage.emplace();
        // One to three rectangles: frame 3 has one, frame 4 two, frame 5 three. The limits 64 and
        // 70 cover the larger width and height of the two window sizes.
        for (int i = 0, count = 1 + n % 3; i < count; ++i) {
          float x0 = coordinate(64), x1 = coordinate(64), y0 = coordinate(70), y1 = coordinate(70);
          damage->push_back(
              {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)});
        }
      }
      // Picked once per frame, outside the loop over the routes, so both draw the same picture.
      const std::uint32_t colour = 0xFF000000u | static_cast<std::uint32_t>(rng() & 0xFFFFFF);
      for (int r = 0; r < 2; ++r) {
        WindowSurface& s = *routes[r];
        std::uint32_t w = 0, h = 0;
        s.size_in_pixels(w, h);
        std::optional<Frame> f = s.begin_frame(w, h);
        ASSERT_TRUE(f);
        std::span<std::uint32_t> px = f->pixels_mut();
        // Drawing touches only the damage, as the renderer does.
        auto drawn = present_rects(damage, f->width, f->height);
        for (const PresentRect& d :
             drawn ? *drawn : std::vector<PresentRect>{{f->width, f->height, 0, 0}}) {
          for (std::uint32_t y = d.y; y < d.y + d.height; ++y) {
            for (std::uint32_t x = d.x; x < d.x + d.width; ++x) {
              // The pattern varies with place and frame, so misplaced or stale pixels differ: x 1,
              // y 2 in frame 3 gives 7 + 26 + 3 = 36. It stays far below 24 bits and leaves the
              // top byte alone.
              px[std::size_t{y} * f->width + x] = colour ^ (x * 7 + y * 13 + n);
            }
          }
        }
        f->damage = damage;
        auto rects = present_rects(f->damage, f->width, f->height);
        ASSERT_TRUE(s.present(rects).has_value());
        shown[r].take(s.window(), resized ? std::nullopt : rects);
      }
      ASSERT_EQ(shown[0].width, shown[1].width);
      ASSERT_TRUE(shown[0].pixels == shown[1].pixels) << "frame " << n;
      // The remembered pixels must agree too, since a later frame that redraws just its damage
      // builds on them.
      const auto a = plain->previous().pixels(), b = damage_only->previous().pixels();
      ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << "frame " << n;
    }
  }
  // The block above has ended, so both surfaces are destroyed before video shuts down.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(PlatformError, DebugForm) {
  // Quotes inside the message must come out escaped within the quoted form.
  PlatformError e{PlatformError::Kind::Surface, "no \"surface\""};
  EXPECT_EQ(e.debug(), "Surface(\"no \\\"surface\\\"\")");
}

}  // namespace
}  // namespace tovu_platform::window_backend
