#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovu_core/geom/rect.h"
#include "tovu_gfx/display/display_list.h"

namespace tovu_ui {

using Duration = std::chrono::nanoseconds;

// A window operation asked for during a frame: two bytes, carried out by the shell in order.
struct WindowRequest {
  enum class Kind : std::uint8_t {
    StartDrag = 0,
    DragResize = 1,
    SetMinimized = 2,
    SetMaximized = 3
  };
  Kind kind = Kind::StartDrag;
  std::uint8_t value = 0;  // the resize edge, or the flag

  friend bool operator==(const WindowRequest&, const WindowRequest&) = default;
};

// Where the focused text field's caret is, for the platform's text input.
struct TextInputRequest {
  static constexpr std::uint8_t kNone = 0xFF;  // no field takes text; the rectangle means nothing
  tovu_core::geom::Rect caret;
  std::uint8_t kind = kNone;
};

// The pointer shape a frame asks for; the shell maps each to the system cursor nearest it.
enum class CursorShape : std::uint8_t {
  Default = 0,
  Pointer = 1,
  Text = 2,
  Move = 3,
  Grab = 4,
  Grabbing = 5,
  ResizeEw = 6,
  ResizeNs = 7,
  ResizeNesw = 8,
  ResizeNwse = 9,
  Crosshair = 10,
  NotAllowed = 11,
  Wait = 12,
  Hidden = 13,
};

// What a finished frame hands the shell.
struct FrameOutput {
  tovu_gfx::DisplayList display_list;
  std::vector<WindowRequest> window_requests;
  std::optional<std::string> copied_text;
  std::optional<Duration> wake_after;  // absent: no timed wake-up
  TextInputRequest text_input;
  bool redraw_now = false;
  bool quit = false;
  CursorShape cursor = CursorShape::Default;
  std::uint8_t passes = 0;
};

}  // namespace tovu_ui
