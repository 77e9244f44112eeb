/*
 * Creates the window and moves each frame from the toolkit's pixels to the screen. begin_frame
 * fetches the window surface, fixes the frame's size and hands out the buffer to draw in; present
 * then brings that frame to the surface and asks SDL to show it. The two share surface_, width_,
 * height_ and direct_, so present relies on the values of the latest begin_frame. On the
 * damage-only route present hands over to copy_out, while the plain route updates the remembered
 * frame itself.
 */
#include "tovu_platform/window_backend/window_surface.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "common/try.h"
#include "tovu_platform/window_backend/x11_window.h"

namespace tovu_platform::window_backend {

namespace {

// Gives a size from 1 to 16384: 799.6 becomes 800, while NaN, infinity and 0.4 become 1. The
// limits are applied before rounding, so the cast to int cannot overflow.
int to_pixels(float v) {
  if (!std::isfinite(v) || v < 1) return 1;
  return v > 16384 ? 16384 : static_cast<int>(std::lround(v));
}

// Reads SDL's last error message, so call it before another SDL call can replace that message.
PlatformError error(PlatformError::Kind kind, const char* what) {
  return {kind, fmt::format("{}: {}", what, SDL_GetError())};
}

}  // namespace

std::expected<WindowAttributes, PlatformError> window_attributes(const WindowConfig& config) {
  WindowAttributes a;
  a.title = config.title;
  a.width = to_pixels(config.size.x);
  a.height = to_pixels(config.size.y);
  a.min_size = config.min_size;
  // The window stays hidden until create has set its minimum size, icon and class.
  a.flags = SDL_WINDOW_HIDDEN;
  if (config.resizable) a.flags |= SDL_WINDOW_RESIZABLE;
  // On X11 the program draws its own title bar: without the system's there are no system
  // buttons to keep either.
  if (!config.native_title_bar) a.flags |= SDL_WINDOW_BORDERLESS;
  if (config.icon) {
    const Icon& icon = *config.icon;
    // Widened to 64 bits before multiplying: 65536 by 16384 pixels at 4 bytes is 2^32, which would
    // wrap to 0 in 32 bits.
    std::uint64_t needed = std::uint64_t{icon.width} * icon.height * 4;
    // The zero checks are needed because an empty icon with no pixels would pass the size
    // comparison, 0 against 0.
    if (icon.rgba.size() != needed || icon.width == 0 || icon.height == 0) {
      return std::unexpected(PlatformError{
          PlatformError::Kind::WindowCreation,
          fmt::format("the window icon is {} by {} pixels but has {} bytes of pixels, and it "
                      "needs width * height * 4 ({}). Give it RGBA pixels, four bytes each",
                      icon.width, icon.height, icon.rgba.size(), needed)});
    }
    a.icon = icon;
  }
  a.app_id = config.app_id;
  return a;
}

std::expected<WindowSurface, PlatformError> WindowSurface::create(const WindowConfig& config,
                                                                  Route route) {
  // A bad icon ends here, before a window exists.
  WindowAttributes attrs = TRY(window_attributes(config));
  SDL_Window* w = SDL_CreateWindow(attrs.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, attrs.width, attrs.height, attrs.flags);
  if (!w) return std::unexpected(error(PlatformError::Kind::WindowCreation, "SDL_CreateWindow"));
  // From here s owns the window, so an early return destroys it.
  WindowSurface s(w, route);
  if (attrs.min_size) {
    SDL_SetWindowMinimumSize(w, to_pixels(attrs.min_size->x), to_pixels(attrs.min_size->y));
  }
  if (attrs.icon) {
    Icon& icon = *attrs.icon;
    // The surface borrows the icon's pixels without copying them, so attrs must outlive it.
    // SDL_SetWindowIcon makes its own copy, which lets the surface be freed at once. If the
    // surface cannot be made, the window simply goes without the icon.
    SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormatFrom(
        icon.rgba.data(), static_cast<int>(icon.width), static_cast<int>(icon.height), 32,
        static_cast<int>(icon.width * 4), SDL_PIXELFORMAT_RGBA32);
    if (pic) {
      SDL_SetWindowIcon(w, pic);
      SDL_FreeSurface(pic);
    }
  }
  // Set before the window is shown, since window managers read the class when a window is mapped.
  if (attrs.app_id) set_window_class(w, *attrs.app_id);
  SDL_ShowWindow(w);
  // Asked for once now, so that a window that cannot give a surface fails in create and not at the
  // first frame.
  if (!SDL_GetWindowSurface(w)) {
    return std::unexpected(error(PlatformError::Kind::Surface, "SDL_GetWindowSurface"));
  }
  return s;
}

// The source's window_ becomes null so that its destructor leaves the window alone.
WindowSurface::WindowSurface(WindowSurface&& o) noexcept
    : window_(std::exchange(o.window_, nullptr)),
      route_(o.route_),
      previous_(std::move(o.previous_)),
      force_full_(o.force_full_),
      converted_(std::move(o.converted_)),
      surface_(std::exchange(o.surface_, nullptr)),
      direct_(o.direct_),
      width_(o.width_),
      height_(o.height_),
      rects_(std::move(o.rects_)),
      last_present_bytes_(o.last_present_bytes_) {}

// SDL frees the window surface along with the window, so surface_ is never freed here.
WindowSurface::~WindowSurface() {
  if (window_) SDL_DestroyWindow(window_);
}

void WindowSurface::size_in_pixels(std::uint32_t& width, std::uint32_t& height) const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  width = static_cast<std::uint32_t>(std::max(w, 0));
  height = static_cast<std::uint32_t>(std::max(h, 0));
}

std::optional<Frame> WindowSurface::begin_frame(std::uint32_t width, std::uint32_t height) {
  // SDL remakes the surface when the window changed size.
  surface_ = SDL_GetWindowSurface(window_);
  if (!surface_) return std::nullopt;
  // If 1200 pixels are asked for while the surface is still 1000 wide, the frame is 1000 wide.
  // Later steps use this size and not the requested one.
  width_ = std::min<std::uint32_t>(width, static_cast<std::uint32_t>(surface_->w));
  height_ = std::min<std::uint32_t>(height, static_cast<std::uint32_t>(surface_->h));
  Uint32 f = surface_->format->format;
  // Drawing straight into the surface needs rows with no gap between them: a frame 1000 wide needs
  // a pitch of exactly 4000 bytes and a surface exactly 1000 wide. Otherwise every row after the
  // first would land in the wrong place.
  direct_ = (f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888) &&
            surface_->pitch == static_cast<int>(width_ * 4) &&
            width_ == static_cast<std::uint32_t>(surface_->w);
  if (route_ == Route::DamageOnly) {
    // The remembered frame is the target: at an unchanged size it already holds the last frame.
    const Frame::Mode mode = previous_.mode_for(width_, height_) == Frame::Mode::CopyPrevious
                                 ? Frame::Mode::Keep
                                 : Frame::Mode::Clear;
    return Frame{mode, {}, std::nullopt, previous_.target(width_, height_), width_, height_};
  }
  std::size_t count = std::size_t{width_} * height_;
  std::span<std::uint32_t> pixels;
  if (direct_) {
    pixels = std::span(static_cast<std::uint32_t*>(surface_->pixels), count);
  } else {
    // The buffer grows but does not shrink, so it may be larger than the frame; count, not its
    // size, bounds the pixels.
    if (converted_.size() < count) converted_.resize(count);
    pixels = std::span(converted_.data(), count);
  }
  return Frame{previous_.mode_for(width_, height_),
               previous_.pixels(),
               std::nullopt,
               pixels,
               width_,
               height_};
}

// When whole is false, rects must hold a list. present ensures this by setting whole if there is
// none.
std::expected<void, PlatformError> WindowSurface::copy_out(
    bool whole, const std::optional<std::vector<PresentRect>>& rects) {
  rects_.clear();
  if (whole) {
    rects_.push_back({0, 0, static_cast<int>(width_), static_cast<int>(height_)});
  } else {
    for (const PresentRect& r : *rects) {
      rects_.push_back({static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                        static_cast<int>(r.height)});
    }
  }
  const std::uint32_t* source = previous_.pixels().data();
  const Uint32 format = surface_->format->format;
  // Both formats take the frame's 32-bit pixels unchanged. Unlike direct_, this does not need
  // tight rows, since each row is copied on its own using the surface's pitch.
  const bool raw = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
  const int bpp = surface_->format->BytesPerPixel;
  if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) {
    return std::unexpected(error(PlatformError::Kind::Surface, "SDL_LockSurface"));
  }
  int rc = 0;
  last_present_bytes_ = 0;
  for (const SDL_Rect& r : rects_) {
    // The source counts pixels and the target counts bytes. With a width of 100, a pitch of 400
    // and 4 bytes per pixel, a rectangle at (10, 20) starts at pixel 2010 and byte 8040.
    const std::uint32_t* from = source + std::size_t(r.y) * width_ + std::size_t(r.x);
    auto* to = static_cast<Uint8*>(surface_->pixels) + std::ptrdiff_t(r.y) * surface_->pitch +
               std::ptrdiff_t(r.x) * bpp;
    if (raw) {
      for (int y = 0; y < r.h; ++y) {
        std::memcpy(to + std::ptrdiff_t(y) * surface_->pitch, from + std::size_t(y) * width_,
                    std::size_t(r.w) * 4);
      }
    } else if (rc == 0) {
      // After one failed conversion the remaining ones are skipped, but the loop runs on so that
      // the surface is unlocked before the error is returned.
      rc = SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_ARGB8888, from, static_cast<int>(width_ * 4),
                             format, to, surface_->pitch);
    }
    last_present_bytes_ += std::uint64_t(r.w) * std::uint64_t(r.h) * 4;
  }
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  if (rc != 0) return std::unexpected(error(PlatformError::Kind::Surface, "SDL_ConvertPixels"));
  if (whole) {
    rc = SDL_UpdateWindowSurface(window_);
  } else if (!rects_.empty()) {
    // An empty list means nothing changed: no update is sent and the call succeeds.
    rc = SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  }
  if (rc != 0)
    return std::unexpected(error(PlatformError::Kind::Surface, "SDL_UpdateWindowSurface"));
  return {};
}

std::expected<void, PlatformError> WindowSurface::present(
    const std::optional<std::vector<PresentRect>>& rects) {
  if (!surface_) return std::unexpected(error(PlatformError::Kind::Surface, "SDL_GetWindowSurface"));
  std::size_t count = std::size_t{width_} * height_;
  std::span<const std::uint32_t> pixels =
      direct_ ? std::span<const std::uint32_t>(static_cast<std::uint32_t*>(surface_->pixels), count)
              : std::span<const std::uint32_t>(converted_.data(), count);
  // A pending reshaped() overrides the caller's rectangles for one present.
  bool whole = force_full_ || !rects;
  force_full_ = false;
  // This route drew in the remembered frame itself, so there is nothing left to remember.
  if (route_ == Route::DamageOnly) return copy_out(whole, rects);
  // Rectangles can only patch a remembered frame of the same size; otherwise the whole frame is
  // taken.
  if (whole || previous_.width() != width_ || previous_.height() != height_) {
    previous_.remember(false, pixels, width_, height_);
  } else {
    previous_.remember_rects(pixels, width_, height_, *rects);
  }
  if (!direct_ && count > 0) {
    if (SDL_LockSurface(surface_) != 0) {
      return std::unexpected(error(PlatformError::Kind::Surface, "SDL_LockSurface"));
    }
    // Converts the whole frame even when few rectangles are presented; the rectangles only limit
    // what SDL is asked to show.
    int rc = SDL_ConvertPixels(static_cast<int>(width_), static_cast<int>(height_),
                               SDL_PIXELFORMAT_ARGB8888, converted_.data(),
                               static_cast<int>(width_ * 4), surface_->format->format,
                               surface_->pixels, surface_->pitch);
    SDL_UnlockSurface(surface_);
    if (rc != 0) return std::unexpected(error(PlatformError::Kind::Surface, "SDL_ConvertPixels"));
  }
  int rc = 0;
  if (whole) {
    last_present_bytes_ = count * 4;
    rc = SDL_UpdateWindowSurface(window_);
  } else {
    rects_.clear();
    last_present_bytes_ = 0;
    for (const PresentRect& r : *rects) {
      rects_.push_back({static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                        static_cast<int>(r.height)});
      // Counts 4 bytes per pixel, so a 100 by 50 rectangle adds 20000. Overlapping rectangles are
      // counted once each.
      last_present_bytes_ += std::uint64_t{r.width} * r.height * 4;
    }
    if (!rects_.empty()) {
      rc = SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
    }
  }
  if (rc != 0) return std::unexpected(error(PlatformError::Kind::Surface, "SDL_UpdateWindowSurface"));
  return {};
}

}  // namespace tovu_platform::window_backend
