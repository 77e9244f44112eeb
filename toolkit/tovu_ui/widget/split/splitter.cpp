/*
 * Turns the handle's input into a new divider position and draws the handle. moved_value works in
 * pixels, whatever unit the position has: it converts, gathers drag, keys and actions, clamps, and
 * converts back. What a drag needs between frames is kept in SplitMemory, and the ids are derived
 * from the split's id, so input can be read before the handle is built.
 */
#include "tovu_ui/widget/split/splitter.h"

#include <algorithm>
#include <cmath>

#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/scroll_area/keyboard.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget::split {

namespace {

using tovu_core::input::NamedKey;

constexpr float kHandle = 6;

float clamp_pixels(float x, const SplitLayout& l) {
  if (!l.extent_known) return std::fmax(x, l.min_first);
  // The upper limit never drops below the lower one, which std::clamp requires. With extent 40 and
  // minimums of 24 it is 24, not 16: the first pane keeps its minimum.
  const float hi = std::fmax(l.extent - l.min_second, l.min_first);
  return std::clamp(x, l.min_first, hi);
}

float to_position(float px, const SplitLayout& l) {
  if (!l.fractional) return px;
  // An extent of 0 gives the middle instead of a division by zero.
  return l.extent > 0 ? px / l.extent : 0.5f;
}

Senses handle_senses() {
  Senses s;
  s.click = s.drag = s.hover = s.focus = true;
  return s;
}

}  // namespace

Id handle_id(Id split) {
  return Id::with(split, "splitter");
}

Id memory_id(Id split) {
  return Id::with(split, "split state");
}

float clamp_position(float p, const SplitLayout& l) {
  if (!l.fractional) return clamp_pixels(p, l);
  if (!l.extent_known) return std::clamp(p, 0.0f, 1.0f);
  // With extent 400 and minimums of 24, 0.99 becomes 396 px, is held to 376 and comes back as
  // 0.94.
  return to_position(clamp_pixels(p * l.extent, l), l);
}

// Adds the deltas up from the press instead of from the clamped position: a press at 200 with
// deltas 10 and 5 gives 215. A pointer that overshoots a limit must come back before the divider
// follows.
std::optional<float> dragged_pixels(SplitMemory& m, const Response& handle, float x, bool stacked) {
  if (handle.drag_started) {
    m.dragging = true;
    m.press_position = x;
    m.movement = 0;
  }
  std::optional<float> out;
  if (m.dragging) {
    if (handle.dragged) m.movement += stacked ? handle.drag_delta.y : handle.drag_delta.x;
    if (handle.drag_started || handle.dragged || handle.drag_ended) {
      out = m.press_position + m.movement;
    }
  }
  // Cleared after the result is taken, so the frame of the release still reports its position.
  if (handle.drag_ended) m.dragging = false;
  return out;
}

Moved moved_value(float p, const ui::Ui& ui, Id memory, const SplitLayout& l) {
  Response handle;
  read_state(ui.context, "a split's handle",
             [&](StateView s) { handle = s.response(handle_id(l.split), handle_senses()); });
  // Recorded before any input is applied, so a double click can return to it when no initial
  // position was given.
  const std::optional<float> reset = ui.memory<SplitMemory>(memory, [&](SplitMemory& m) {
    if (!m.reset) m.reset = p;
    return m.reset;
  });
  if (handle.double_clicked) {
    float v = l.initial.value_or(*reset);
    v = clamp_position(v, l);
    return {v != p, v};
  }
  // A fraction cannot be turned into pixels before the split has been laid out, so drags, keys and
  // actions wait.
  if (l.fractional && !l.extent_known) return {false, p};
  const float x = l.fractional ? p * l.extent : p;
  const std::optional<float> dragged = ui.memory<SplitMemory>(
      memory, [&](SplitMemory& m) { return dragged_pixels(m, handle, x, l.stacked); });

  float k = x;
  if (handle.focused) {
    const NamedKey less = l.stacked ? NamedKey::ArrowUp : NamedKey::ArrowLeft;
    const NamedKey more = l.stacked ? NamedKey::ArrowDown : NamedKey::ArrowRight;
    if (ui.key_pressed_or_repeated(less)) {
      scroll_area::claim_key(ui, less);
      k = x - l.step;
    }
    if (ui.key_pressed_or_repeated(more)) {
      scroll_area::claim_key(ui, more);
      // Counts on from k, not x, so both arrows in one frame cancel out.
      k = k + l.step;
    }
    if (ui.key_pressed(NamedKey::Home)) {
      scroll_area::claim_key(ui, NamedKey::Home);
      // Replaces any arrow step of this frame.
      k = l.min_first;
    }
    // The far end is unknown until the extent is.
    if (l.extent_known && ui.key_pressed(NamedKey::End)) {
      scroll_area::claim_key(ui, NamedKey::End);
      k = std::fmax(l.extent - l.min_second, l.min_first);
    }
  }
  // Actions need no focus, and they add to whatever the keys gave.
  if (ui.action_requested(handle_id(l.split), access::actions::Increment{})) k = k + l.step;
  if (ui.action_requested(handle_id(l.split), access::actions::Decrement{})) k = k - l.step;

  // k still equal to x means that keys and actions changed nothing.
  if (k == x && !dragged) return {false, p};
  // Keys and actions win over a drag in the same frame.
  const float candidate = k != x ? k : *dragged;
  const float v = to_position(clamp_pixels(candidate, l), l);
  // A step against a limit is no move: 376 px plus 8, held to 376, equals the old position.
  return {v != p, v};
}

// g++ 12 at -O1 with the sanitizers warns falsely on the access value's variant here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
void show_splitter(const ui::Ui& split_ui, Id split, bool stacked, const HandleValue& value,
                   std::string_view name) {
  access::AccessNode a;
  a.role = access::AccessRole::Separator;
  a.value = access::values::Number{value.value, value.min, value.max, value.step};
  a.actions = {access::actions::Increment{}, access::actions::Decrement{}};
  struct Colors {
    tovu_core::color::Color accent;
    tovu_core::color::Color border;
  } colors;
  // The colours are copied out because the view lives only inside the call.
  read_state(split_ui.context, "a split's handle", [&](StateView s) {
    colors.accent = s.tokens().accent;
    colors.border = s.tokens().border;
  });
  ui::NodeBuilder b(split_ui, handle_id(split));
  // The name is read as the node is committed, below: no copy of it for every frame.
  b.name_view_ = name;
  std::move(b)
      .kind(style::WidgetKind::Splitter)
      .senses(handle_senses())
      .access(std::move(a))
      .style([stacked](style::Style s) {
        if (stacked) {
          s.height = layout::Size::fixed(kHandle);
          s.cursor = style::CursorShape::ResizeNs;
        } else {
          s.width = layout::Size::fixed(kHandle);
          s.cursor = style::CursorShape::ResizeEw;
        }
        s.align_self = style::Align::Stretch;
        return s;
      })
      // The callback runs before show returns: the colours are read where they are, and the
      // capture stays small enough to need no room of its own.
      .paint([&colors, stacked](ui::UiCanvas& c, Rect r, const Response& response) {
        const bool idle = !response.hovered && !response.pressed && !response.focused;
        const float thick = idle ? 1.0f : 3.0f;
        const Vec2 mid = r.center();
        // The line is centred in the handle: for a stacked handle from y 100 to 106, a 3 px line
        // starts at 101.5.
        const Rect line = stacked ? Rect::from_xywh(r.min.x, mid.y - thick / 2, r.width(), thick)
                                  : Rect::from_xywh(mid.x - thick / 2, r.min.y, thick, r.height());
        c.canvas.fill(tovu_gfx::Paint::solid(idle ? colors.border : colors.accent),
                      tovu_gfx::Shape{line});
      })
      .show();
}
#pragma GCC diagnostic pop

}  // namespace tovu_ui::widget::split
