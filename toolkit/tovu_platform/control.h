#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovu_core/input/event.h"
#include "tovu_platform/clipboard.h"
#include "tovu_platform/handler.h"
#include "tovu_ui/frame_output.h"

namespace tovu_platform {

using tovu_ui::CursorShape;
using tovu_ui::TextInputRequest;
using tovu_ui::WindowRequest;

// What the UI and input handling ask of the window, collected until applied.
struct Control {
  std::vector<WindowRequest> requests;
  std::optional<std::string> copied_text;  // a newer copy replaces an unflushed one
  Duration now{};
  std::optional<Duration> redraw_at;
  TextInputRequest text_input_area;
  CursorShape cursor = CursorShape::Default;
  bool redraw = false;
  bool close = false;

  // Hands one input event to the handler: the paste that Command+V implies first, then the
  // event itself unless a toolkit-drawn resize zone claims it.
  void deliver(WindowHandler& handler, const Event& event, Duration time, Clipboard& clipboard);

  void drag_window() { requests.push_back({WindowRequest::Kind::StartDrag, 0}); }
  void drag_resize_window(std::uint8_t direction) {
    requests.push_back({WindowRequest::Kind::DragResize, direction});
  }
  void set_minimized(bool on) { requests.push_back({WindowRequest::Kind::SetMinimized, on}); }
  void set_maximized(bool on) { requests.push_back({WindowRequest::Kind::SetMaximized, on}); }

  // The earliest asked time wins.
  void request_redraw_after(Duration delay);
  void flush_copied_text(Clipboard& clipboard);
};

// Copies what a frame asks of the window into the control; the display list is dropped.
void pass_to_platform(FrameOutput output, Control& control);

// The time base of every event stamp.
class Clock {
 public:
  Clock() : start_(std::chrono::steady_clock::now()) {}
  Duration elapsed() const {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - start_);
  }
  // How long to wait for a deadline: none waits for the next event, zero not at all.
  std::optional<Duration> wait_flow(std::optional<Duration> deadline) const;

 private:
  std::chrono::steady_clock::time_point start_;
};

// The window's side of cursors and input-method areas.
class OutputTarget {
 public:
  virtual ~OutputTarget() = default;
  virtual void show_cursor(CursorShape shape) = 0;  // any shape but Hidden
  virtual void hide_cursor() = 0;
  virtual void allow_ime(bool allowed) = 0;
  virtual void set_ime_purpose(bool password) = 0;
  virtual void set_ime_area(const tovu_core::geom::Rect& area) = 0;
};

// What was last applied to the window, so equal frames change nothing.
struct AppliedOutputs {
  TextInputRequest applied_area;
  CursorShape applied_cursor = CursorShape::Default;

  void apply(OutputTarget& window, const Control& control);
};

}  // namespace tovu_platform
