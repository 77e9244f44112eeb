#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tovu_core/input/event.h"
#include "tovu_ui/id_scope.h"

namespace tovu_ui::interaction {

namespace edit_event {
struct CompositionUpdate {
  std::string text;
  std::optional<std::pair<std::size_t, std::size_t>> cursor;  // byte offsets
  friend bool operator==(const CompositionUpdate&, const CompositionUpdate&) = default;
};
struct KeyPress {
  tovu_core::input::Modifiers modifiers;
  tovu_core::input::Key key;
  bool repeat = false;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};
// The shell delivers an input method's commit as typed text too.
struct TypedText {
  std::string text;
  friend bool operator==(const TypedText&, const TypedText&) = default;
};
struct CompositionEnd {
  friend bool operator==(const CompositionEnd&, const CompositionEnd&) = default;
};
// The clipboard's text, sent by the shell for the paste shortcut.
struct Pasted {
  std::string text;
  friend bool operator==(const Pasted&, const Pasted&) = default;
};
}  // namespace edit_event

using EditEvent =
    std::variant<edit_event::CompositionUpdate, edit_event::KeyPress, edit_event::TypedText,
                 edit_event::CompositionEnd, edit_event::Pasted>;

// The editing input of a frame, kept for the focused text field.
struct EditEvents {
  std::optional<Id> target;
  std::vector<EditEvent> events;

  // A frame starts: the focused node is the target when it takes text input.
  void begin_frame(std::optional<Id> focused, std::span<const Id> text_inputs);
  // Keeps the event when a target is set and the event is editing input.
  void record_event(const tovu_core::input::Event& event);
};

}  // namespace tovu_ui::interaction
