/*
 * Collects, in a single `read_state` call, what the frame's input says about one field and returns
 * it by value, so the editing work that follows runs on a snapshot. Points are mapped into the
 * field's layout space on the way. A held press ends up as a field press or a handle press, never
 * as both, and a press on anything else is left out.
 */
#include "tovu_ui/widget/text_input/facts.h"

#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget::text_input {

Facts Facts::gather(const Context& context, Id field, Id start_handle, Id end_handle) {
  return read_state(context, "Facts::gather", [&](StateView s) {
    Facts f;
    const frame::RetainedFrame* kept = s.previous_frame();
    // Without a previous frame there is no kept layout to map through, so the point passes
    // unchanged.
    auto to_field = [&](Vec2 p) { return kept ? kept->to_layout_space(field, p) : p; };
    const interaction::InteractionState& in = s.interaction();

    const std::span<const access::Action> actions = s.actions_for(field);
    f.actions.assign(actions.begin(), actions.end());
    if (s.edit_events().target == field) {
      f.events = s.edit_events().events;
      for (const interaction::EditEvent& e : f.events) {
        // A claimed key stays in the events and is only listed beside them; `Session::key_press`
        // checks the list and leaves the key alone.
        const auto* k = std::get_if<interaction::edit_event::KeyPress>(&e);
        if (k && in.key_claimed(k->key)) f.taken_keys.push_back(k->key);
      }
    }
    f.response = s.answered(field, Senses{true, true, true, true, true});
    f.frame_time = s.now();
    if (in.press) {
      const HeldPress held{in.press->time, to_field(in.press->position), in.press->click_count};
      if (in.press->id == field) {
        f.field_press = held;
      } else if (in.press->id == start_handle || in.press->id == end_handle) {
        f.handle_press = HandlePress{in.press->id, in.press->id == start_handle, held};
      }
    }
    // A press released before the frame was built is gone from the interaction state; its
    // click still places the caret.
    const tovu_core::input::LastPress& last = s.input().last_press;
    if (!f.field_press && !f.handle_press && f.response.clicked && last.time &&
        s.input().button_pressed(tovu_core::input::PointerButton::primary())) {
      f.field_press = HeldPress{*last.time, to_field(last.position), last.count};
    }
    if (in.pointer) f.pointer = to_field(*in.pointer);
    f.dragging = in.drag.has_value();
    f.touch = in.touch_mode;
    f.shift = s.input().modifiers.shift;
    f.reduced_motion = s.reduced_motion();
    f.viewport = s.viewport();
    return f;
  });
}

}  // namespace tovu_ui::widget::text_input
