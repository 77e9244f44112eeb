#pragma once

#include <SDL.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovu_platform/config.h"
#include "tovu_platform/error.h"
#include "tovu_platform/frame.h"

namespace tovu_platform::window_backend {

// What SDL is asked for when the window is made.
struct WindowAttributes {
  std::string title;
  int width = 0;
  int height = 0;
  std::optional<Vec2> min_size;
  Uint32 flags = 0;
  std::optional<Icon> icon;  // checked: width × height × 4 bytes
  std::optional<std::string> app_id;
};

std::expected<WindowAttributes, PlatformError> window_attributes(const WindowConfig& config);

// The window and the pixels it shows.
class WindowSurface {
 public:
  // How a frame reaches the window; both show the same pixels. Plain: the frame is drawn in the
  // window surface's buffer after a copy of the whole previous frame, and copied back after.
  // DamageOnly: the frame is drawn in the remembered previous frame itself, and only the
  // presented rectangles are copied to the window surface, so a small damage costs little at
  // any window size.
  enum class Route : std::uint8_t { Plain, DamageOnly };

  static std::expected<WindowSurface, PlatformError> create(const WindowConfig& config,
                                                            Route route = Route::DamageOnly);

  WindowSurface(WindowSurface&& other) noexcept;
  WindowSurface& operator=(WindowSurface&&) = delete;
  ~WindowSurface();

  // After a resize, move or scale change: present the next frame whole.
  void reshaped() { force_full_ = true; }

  SDL_Window* window() const { return window_; }
  Uint32 window_id() const { return SDL_GetWindowID(window_); }
  // The inner size in physical pixels.
  void size_in_pixels(std::uint32_t& width, std::uint32_t& height) const;

  // This frame's target, at most width × height pixels (the surface may lag behind a resize);
  // none when SDL cannot give a surface (the error is kept for present).
  std::optional<Frame> begin_frame(std::uint32_t width, std::uint32_t height);
  // Presents the rectangles, or all of it; remembers the frame first.
  std::expected<void, PlatformError> present(const std::optional<std::vector<PresentRect>>& rects);

  const PreviousFrame& previous() const { return previous_; }
  // Bytes of pixels handed to the window system by the last present.
  std::uint64_t last_present_bytes() const { return last_present_bytes_; }

 private:
  WindowSurface(SDL_Window* window, Route route) : window_(window), route_(route) {}
  // The damage-only route's present: the rectangles from the previous frame to the surface.
  std::expected<void, PlatformError> copy_out(bool whole,
                                              const std::optional<std::vector<PresentRect>>& rects);

  SDL_Window* window_ = nullptr;
  Route route_ = Route::DamageOnly;
  PreviousFrame previous_;
  bool force_full_ = false;
  // Used when the window surface is not 32-bit XRGB/ARGB with tight rows.
  std::vector<std::uint32_t> converted_;
  SDL_Surface* surface_ = nullptr;
  bool direct_ = false;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::vector<SDL_Rect> rects_;
  std::uint64_t last_present_bytes_ = 0;
};

}  // namespace tovu_platform::window_backend
