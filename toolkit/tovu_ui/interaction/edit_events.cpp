/*
 * Collects a frame's editing input for the focused text field, in arrival order. begin_frame has
 * to run before the frame's events, since record_event drops whatever arrives without a target.
 */
#include "tovu_ui/interaction/edit_events.h"

#include <algorithm>

namespace tovu_ui::interaction {

namespace input = tovu_core::input;

void EditEvents::begin_frame(std::optional<Id> focused, std::span<const Id> text_inputs) {
  events.clear();
  target.reset();
  // Focus alone is not enough: a focused button, say, is not among `text_inputs`, so the target
  // stays empty and key presses are not kept as edits.
  if (focused && std::find(text_inputs.begin(), text_inputs.end(), *focused) != text_inputs.end()) {
    target = focused;
  }
}

void EditEvents::record_event(const input::Event& event) {
  if (!target) return;
  // Everything else is not editing input.
  if (const auto* k = std::get_if<input::KeyDown>(&event)) {
    events.emplace_back(edit_event::KeyPress{k->modifiers, k->key, k->repeat});
  } else if (const auto* t = std::get_if<input::Text>(&event)) {
    events.emplace_back(edit_event::TypedText{t->text});
  } else if (const auto* p = std::get_if<input::ImePreedit>(&event)) {
    events.emplace_back(edit_event::CompositionUpdate{p->text, p->cursor});
  } else if (const auto* v = std::get_if<input::Paste>(&event)) {
    events.emplace_back(edit_event::Pasted{v->text});
  } else if (std::holds_alternative<input::ImeDisabled>(event)) {
    // Losing the input method closes a composition that is still open.
    events.emplace_back(edit_event::CompositionEnd{});
  }
}

}  // namespace tovu_ui::interaction
