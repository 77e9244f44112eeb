#pragma once

#include <optional>

#include "tovu_core/geom/rect.h"
#include "tovu_core/id.h"

namespace tovu_ui {

using tovu_core::Id;
using tovu_core::geom::Rect;
using tovu_core::geom::Vec2;

// What input a node takes. Hit targets carry the same flags.
struct Senses {
  bool click = false;
  bool drag = false;
  bool hover = false;
  bool focus = false;
  bool scroll = false;

  // A node that only takes focus is transparent to the pointer.
  constexpr bool takes_pointer() const { return click || drag || hover || scroll; }

  friend constexpr bool operator==(const Senses&, const Senses&) = default;
};

// One node's interaction answer for a frame. Deltas are logical pixels; a positive scroll delta
// makes the scroll offset grow.
struct Response {
  Id id{};
  Vec2 drag_delta{};
  Vec2 scroll_delta{};
  std::optional<Rect> rect;    // layout rectangle in the previous frame
  std::optional<Rect> bounds;  // drawn bounds after transforms in the previous frame
  float zoom = 1;
  bool hovered = false;
  bool pressed = false;
  bool clicked = false;
  bool secondary_clicked = false;
  bool double_clicked = false;
  bool long_pressed = false;
  bool drag_started = false;
  bool dragged = false;
  bool drag_ended = false;
  bool changed = false;    // widgets set it
  bool submitted = false;  // widgets set it
  bool focused = false;
  bool gained_focus = false;
  bool lost_focus = false;
  bool enabled = true;

  static constexpr Response blank(Id id) {
    Response r;
    r.id = id;
    return r;
  }
};

}  // namespace tovu_ui
