#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tovu_core/geom/vec2.h"
#include "tovu_core/input/key.h"
#include "tovu_ui/frame_output.h"

namespace tovu_ui::widget::text_input {

using tovu_core::geom::Vec2;
using tovu_core::input::Key;

// What the editing work of a frame's first pass produced; every pass of the frame replays it.
struct Outcome {
  std::vector<Key> consumed_keys;
  std::optional<std::string> copied;
  bool changed = false;
  bool submitted = false;
  bool refocus = false;

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// A selection handle held by the pointer: the selection end that stays put, and where on the
// handle the pointer took hold (relative to the moving end's caret centre).
struct Grab {
  std::size_t fixed_end = 0;
  Vec2 offset;

  friend bool operator==(const Grab&, const Grab&) = default;
};

// What a field keeps between frames besides its edit state.
struct FieldMemory {
  std::optional<Grab> grab;
  Outcome outcome;
  std::optional<Duration> last_press;  // the press handled last, known by its time
  std::optional<Duration> touch_tap;   // when a touch press last placed the caret
  float scroll_y = 0;
  bool pressed_unfocused = false;
};

}  // namespace tovu_ui::widget::text_input
