/*
 * Turns clicks and drags on a switch into at most one flip per frame and draws the result.
 * Toggle::commit takes the flip before it builds any node, writes it to the caller's boolean, and
 * draws track, knob and access state from the new value in the same pass. The side of the track
 * under a drag is kept in the Ui's memory until the release, under an id derived from the
 * toggle's.
 */
#include "tovu_ui/widget/toggle.h"

#include "tovu_ui/widget/choice_access.h"
#include "tovu_ui/widget/frame_decision.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget {

namespace {

// Shared by the early response query in decide_in_pass and the node built in commit, so both ask
// for the same input.
Senses toggle_senses() {
  Senses s;
  s.click = s.drag = s.hover = s.focus = true;
  return s;
}

Id drag_side_id(Id toggle) { return key_mix(toggle, "toggle drag side"); }

DragSide take_drag_side(const ui::Ui& ui, Id toggle) {
  return ui.memory<RememberedDragSide>(drag_side_id(toggle), [](RememberedDragSide& m) {
    // Reading the side clears it, so it answers one release and is not left for the next.
    return std::exchange(m.side, DragSide::Unset);
  });
}

}  // namespace

DragSide drag_side_at(float x, float centre) {
  return x > centre ? DragSide::On : DragSide::Off;
}

std::optional<bool> released_value(DragSide side, bool value) {
  if (side == DragSide::Unset) return std::nullopt;
  const bool on = side == DragSide::On;
  // Dragging an off switch to the right and back ends on Off, which it already is: no flip.
  if (on == value) return std::nullopt;
  return on;
}

namespace {

// The frame's decision, marked replayed in a later pass than the one that took it.
Decided<std::optional<ToggleFlip>> decide_in_pass(const ui::Ui& ui, Id toggle, Id track,
                                                  bool value) {
  // Later passes get the stored answer. Deciding afresh would go wrong: once commit has turned
  // false into true, the same click would yield !true and flip it back.
  return decide_in_frame<std::optional<ToggleFlip>>(
      ui, key_mix(toggle, "toggle decision"), [&]() -> std::optional<ToggleFlip> {
        Response r;
        std::optional<float> centre;
        read_state(ui.context, "a toggle", [&](StateView s) {
          r = s.response(toggle, toggle_senses());
          // The track is not built yet in this pass, so its place comes from the previous layout:
          // from 10 to 50, the centre is 30. Without one, no side is recorded.
          if (std::optional<Rect> t = s.previous_rect(track)) centre = (t->min.x + t->max.x) / 2;
        });
        std::optional<Vec2> pointer = ui.pointer_position();
        if (centre && (r.drag_started || r.dragged) && pointer) {
          const DragSide side = drag_side_at(pointer->x, *centre);
          // Overwritten as the drag moves, so the release sees the last side.
          ui.memory<RememberedDragSide>(drag_side_id(toggle),
                                        [&](RememberedDragSide& m) { m.side = side; });
        }
        if (r.clicked) return ToggleFlip{!value, value};
        if (r.drag_ended) {
          if (std::optional<bool> set = released_value(take_drag_side(ui, toggle), value)) {
            return ToggleFlip{*set, value};
          }
        }
        return std::nullopt;
      });
}

}  // namespace

std::optional<ToggleFlip> decide(const ui::Ui& ui, Id toggle, Id track, bool value) {
  return decide_in_pass(ui, toggle, track, value).value;
}

// The value and the knob are separate because they differ during a slide: the value is already the
// new one while the knob is still at, say, 0.25.
void show_track(const ui::Ui& inside, Id track, bool value, float knob) {
  access::AccessNode selected_only;
  selected_only.selected = value;
  ui::NodeBuilder node = inside.node();
  node.id = track;
  node.inherit_state = true;
  std::move(node)
      .kind(style::WidgetKind::ToggleTrack)
      .access(selected_only)
      .show_children([&](const ui::Ui& in_track) {
        in_track.node()
            .style([&](style::Style s) {
              return std::move(s.with_width(layout::Size::fraction(knob)));
            })
            .show();
        ui::NodeBuilder thumb = in_track.node();
        thumb.inherit_state = true;
        std::move(thumb).kind(style::WidgetKind::ToggleThumb).access(selected_only).show();
        in_track.node()
            .style([&](style::Style s) {
              return std::move(s.with_width(layout::Size::fraction(1 - knob)));
            })
            .show();
        return 0;
      });
}

Response Toggle::commit(ui::Ui under) {
  release_ui();
  // Needs the label, so it comes before the label is moved out below.
  const Id id = attachment.resolve_id(under, label, true);
  const Id track = key_mix(id, "toggle track");

  bool changed = false;
  if (enabled_) {
    const Decided<std::optional<ToggleFlip>> flip = decide_in_pass(under, id, track, *value);
    // A replayed flip is written again too, so a caller that reset its boolean between passes
    // still gets the new value.
    if (flip.value) {
      *value = flip.value->value;
      // The pass that flipped it reports it.
      changed = !flip.replayed && flip.value->value != flip.value->before;
    }
  }
  const bool on = *value;

  style::Transition slide{under.tokens().duration_fast, Duration::zero(),
                          style::Easing::ease_out()};
  const float knob = under.animate(key_mix(id, "toggle thumb position"), slide, on ? 1.0f : 0.0f);

  std::string text = std::move(label);
  access::AccessNode description;
  description.role = access::AccessRole::Toggle;
  description.name = access_name ? std::move(*access_name) : text;
  description.actions.push_back(access::actions::Toggle{});
  toggled_state(description) = on;

  style::Style mine = std::exchange(own_style, style::Style{});
  ui::NodeBuilder node = under.node();
  node.id = id;
  node.disabled = !enabled_;
  if (variant_) node.variant_ = std::move(*variant_);
  auto [response, inside] = std::move(node)
                                .kind(style::WidgetKind::Toggle)
                                .style([&](style::Style s) { return style::Style::merge(s, mine); })
                                .senses(toggle_senses())
                                .access(std::move(description))
                                .begin();
  show_track(inside, track, on, knob);
  if (!text.empty()) inside.node().kind(style::WidgetKind::Label).text(text).show();
  response.changed = changed;
  attachment.show_tooltip(under, response);
  return response;
}

}  // namespace tovu_ui::widget

namespace tovu_ui::ui {

// The toggle keeps a pointer to the value, so the boolean must outlive it.
widget::Toggle Ui::toggle(bool& value, std::string_view label, std::source_location loc) const {
  return widget::Toggle(value, label).attach(*this, scope_child_id(loc));
}

}  // namespace tovu_ui::ui
