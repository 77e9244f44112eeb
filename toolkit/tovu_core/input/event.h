/*
 * Defines each input event as a small struct and gathers them in one variant, Event, which
 * TimedEvent pairs with a time on the UI clock. InputState::apply visits the variant and folds the
 * event into the frame's state. Alternatives it has no branch for, such as Pinch, Paste or
 * Resized, leave that state untouched.
 */
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "tovu_core/geom/vec2.h"
#include "tovu_core/input/key.h"
#include "tovu_core/input/key_code.h"
#include "tovu_core/input/pointer.h"

namespace tovu_core::input {

using geom::Vec2;

// Time since the UI clock started.
using Duration = std::chrono::nanoseconds;

enum class ScrollUnit : std::uint8_t { Lines = 0, Pixels = 1 };
enum class TouchPhase : std::uint8_t { Started = 0, Moved = 1, Ended = 2, Cancelled = 3 };

// Positions are logical pixels, y down.
struct PointerMoved {
  Vec2 position;
};
struct PointerPressed {
  PointerButton button;
  Vec2 position;
};
struct PointerReleased {
  PointerButton button;
  Vec2 position;
};
struct PointerLeft {};
struct Scroll {
  ScrollUnit unit = ScrollUnit::Pixels;
  // Measured in `unit`: InputState takes Pixels as they are and multiplies Lines by 40, so 3 lines
  // add 120 pixels.
  Vec2 delta;
  Vec2 position;
};
struct Pinch {
  float scale = 1;
  Vec2 position;
};
struct Touch {
  // Tells simultaneous touches apart; InputState tracks velocity for one id at a time and ignores
  // the others.
  std::uint64_t id = 0;
  Vec2 position;
  TouchPhase phase = TouchPhase::Started;
};
struct KeyDown {
  Modifiers modifiers;
  Key key;
  // A repeat goes into keys_repeated and never into keys_pressed.
  bool repeat = false;
  KeyCode code = KeyCode::Unidentified;
};
struct KeyUp {
  Modifiers modifiers;
  Key key;
  KeyCode code = KeyCode::Unidentified;
};
struct ModifiersChanged {
  Modifiers modifiers;
};
struct Text {
  std::string text;
};
struct Paste {
  std::string text;
};
struct ImePreedit {
  std::string text;
  std::optional<std::pair<std::size_t, std::size_t>> cursor;  // byte offsets
};
struct ImeEnabled {};
struct ImeDisabled {};
struct Resized {
  Vec2 size;
};
struct ScaleFactorChanged {
  double scale = 1;
};
struct FocusChanged {
  bool focused = false;
};
struct CloseRequested {};

using Event = std::variant<PointerMoved, PointerPressed, PointerReleased, PointerLeft, Scroll,
                           Pinch, Touch, KeyDown, KeyUp, ModifiersChanged, Text, Paste, ImePreedit,
                           ImeEnabled, ImeDisabled, Resized, ScaleFactorChanged, FocusChanged,
                           CloseRequested>;

struct TimedEvent {
  Event event;
  // A time earlier than the newest velocity sample makes the tracker start over.
  Duration time{};
};

}  // namespace tovu_core::input
