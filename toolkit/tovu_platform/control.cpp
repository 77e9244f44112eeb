/*
 * Turns input events and finished frames into requests collected in Control, and applies cursor
 * and text-input changes to the window. Events come in through deliver, which stamps the time that
 * later redraw delays count from; a frame's output comes in through pass_to_platform.
 * AppliedOutputs compares the control with what it last sent, so only differences reach the
 * window.
 */
#include "tovu_platform/control.h"

#include <limits>
#include <utility>


namespace tovu_platform {

namespace input = tovu_core::input;

namespace {

// Matches v in either case, since Shift or Caps Lock changes the character; alt rules it out.
bool is_paste_shortcut(const Event& event) {
  const auto* down = std::get_if<input::KeyDown>(&event);
  if (!down || down->key.kind != input::KeyKind::Character) return false;
  char32_t c = down->key.character;
  return (c == U'v' || c == U'V') && down->modifiers.cmd && !down->modifiers.alt;
}

// A claimed event becomes a resize request and never reaches the handler's event().
void pass_on(WindowHandler& handler, Control& control, const Event& event, Duration time) {
  std::uint8_t direction = handler.claim(event);
  if (direction != kNoDirection) {
    control.drag_resize_window(direction);
  } else {
    handler.event(event, time);
  }
}

}  // namespace

void Control::deliver(WindowHandler& handler, const Event& event, Duration time,
                      Clipboard& clipboard) {
  redraw = true;
  now = time;
  if (is_paste_shortcut(event)) {
    // The paste goes first so a field sees the text before the key that asked for it.
    if (auto text = clipboard.text()) pass_on(handler, *this, input::Paste{std::move(*text)}, time);
  }
  pass_on(handler, *this, event, time);
  flush_copied_text(clipboard);
  if (std::holds_alternative<input::CloseRequested>(event)) close = true;
}

void Control::request_redraw_after(Duration delay) {
  constexpr auto kMax = Duration::max();
  // Compares before adding, because now + delay could overflow: at 1 s, a delay of Duration::max()
  // gives Duration::max().
  Duration at = delay > kMax - now ? kMax : now + delay;
  if (!redraw_at || at < *redraw_at) redraw_at = at;
}

void Control::flush_copied_text(Clipboard& clipboard) {
  if (copied_text) {
    clipboard.set_text(*copied_text);
    copied_text.reset();
  }
}

void pass_to_platform(FrameOutput output, Control& control) {
  control.cursor = output.cursor;
  control.text_input_area = output.text_input;
  if (output.copied_text) control.copied_text = std::move(output.copied_text);
  for (const WindowRequest& r : output.window_requests) {
    switch (r.kind) {
      case WindowRequest::Kind::StartDrag:
        control.drag_window();
        break;
      case WindowRequest::Kind::DragResize:
        control.drag_resize_window(r.value);
        break;
      case WindowRequest::Kind::SetMinimized:
        control.set_minimized(r.value != 0);
        break;
      case WindowRequest::Kind::SetMaximized:
        control.set_maximized(r.value != 0);
        break;
    }
  }
  if (output.quit) control.close = true;
  if (output.redraw_now) control.redraw = true;
  if (output.wake_after) {
    // A wake that is already due redraws at once and leaves redraw_at as it was.
    if (*output.wake_after <= Duration::zero()) {
      control.redraw = true;
    } else {
      control.request_redraw_after(*output.wake_after);
    }
  }
}

// The deadline is on this clock's scale: 12 s asked at 10 s waits 2 s, and a past one gives zero,
// not a negative wait.
std::optional<Duration> Clock::wait_flow(std::optional<Duration> deadline) const {
  if (!deadline) return std::nullopt;
  Duration now = elapsed();
  return *deadline > now ? *deadline - now : Duration::zero();
}

void AppliedOutputs::apply(OutputTarget& window, const Control& control) {
  if (control.cursor != applied_cursor) {
    if (control.cursor == CursorShape::Hidden) {
      window.hide_cursor();
    } else {
      window.show_cursor(control.cursor);
    }
    applied_cursor = control.cursor;
  }
  const TextInputRequest& area = control.text_input_area;
  if (area.kind == TextInputRequest::kNone) {
    if (applied_area.kind != TextInputRequest::kNone) window.allow_ime(false);
    // Recording none makes the next field differ in kind, so purpose, permission and area are all
    // sent again.
    applied_area = area;
    return;
  }
  if (area.kind == applied_area.kind && area.caret.min == applied_area.caret.min &&
      area.caret.max == applied_area.caret.max) {
    return;
  }
  if (area.kind != applied_area.kind) {
    window.set_ime_purpose(area.kind == 1);
    // Moving between two kinds of field leaves input methods allowed, so only purpose and area are
    // sent.
    if (applied_area.kind == TextInputRequest::kNone) window.allow_ime(true);
  }
  window.set_ime_area(area.caret);
  applied_area = area;
}

}  // namespace tovu_platform
