/*
 * Collects what a scroll area's update needs from one frame: the responses of the area and its two
 * bar tracks, the pointer, and whether a touch or a thumb is held. The responses are read in each
 * pass, while FactMarks carries the holds from frame to frame and changes on the first pass only,
 * so a repeated pass sees the same thumb holds.
 */
#include "tovu_ui/widget/scroll_area/facts.h"

#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget::scroll_area {

namespace {

Senses track_senses() {
  Senses s;
  s.click = s.drag = s.hover = true;
  return s;
}

// A drag that starts on the thumb's last rectangle takes the thumb.
bool thumb_hit(const Response& track, const BarMeasure& bar, std::optional<Vec2> pointer) {
  if (!pointer || !track.drag_started || !bar.thumb_present) return false;
  // The pointer has already moved by drag_delta, so subtracting it gives the point where the drag
  // began: a pointer at y 58 with a delta of 6 tests y 52.
  return scroll_bar::inside(bar.thumb, *pointer - track.drag_delta);
}

bool still_held(const Response& track, bool stored, bool hit) {
  if (track.drag_started) return hit;
  if (track.drag_ended) return false;
  return track.pressed && stored;
}

}  // namespace

ScrollFacts ScrollFacts::read(const ui::Ui& ui, Id area, const Senses& senses,
                              const BarLayout& bars, bool first_pass) {
  ScrollFacts f;
  read_state(ui.context, "ScrollFacts::read", [&](StateView s) {
    f.area = s.response(area, senses);
    f.pointer_velocity = s.input().pointer_velocity(s.now());
    f.vertical_track = s.response(scroll_bar::track_id(area, true), track_senses());
    f.horizontal_track = s.response(scroll_bar::track_id(area, false), track_senses());
    f.pointer = s.interaction().pointer;
    f.touch_pointer = s.interaction().touch_mode;
  });
  f.touch_held = f.area.pressed && f.touch_pointer;
  const bool hit_v = thumb_hit(f.vertical_track, bars.vertical, f.pointer);
  const bool hit_h = thumb_hit(f.horizontal_track, bars.horizontal, f.pointer);
  ui.memory<FactMarks>(Id::with(area, "scroll marks"), [&](FactMarks& m) {
    if (first_pass) {
      // Must run before the next line overwrites the mark: a release is the change from held to
      // not held.
      f.touch_released = m.touch_held && !f.touch_held;
      m.touch_held = f.touch_held;
      m.vertical_thumb_held = still_held(f.vertical_track, m.vertical_thumb_held, hit_v);
      m.horizontal_thumb_held = still_held(f.horizontal_track, m.horizontal_thumb_held, hit_h);
    }
    f.vertical_thumb_held = m.vertical_thumb_held;
    f.horizontal_thumb_held = m.horizontal_thumb_held;
  });
  return f;
}

}  // namespace tovu_ui::widget::scroll_area
