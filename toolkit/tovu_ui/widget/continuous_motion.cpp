/*
 * Answers the frame time for an endless motion and requests the next frame as it does, so the
 * motion keeps itself going until it is reduced or off screen.
 */
#include "tovu_ui/widget/continuous_motion.h"

#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget {

std::optional<Duration> running_clock(const ui::Ui& ui, Id id) {
  std::optional<Rect> rect;
  Rect viewport;
  const bool reduced = read_state(ui.context, "a running clock", [&](StateView s) {
    rect = s.previous_rect(id);
    viewport = s.viewport();
    return s.reduced_motion();
  });
  if (reduced) return std::nullopt;
  // Unseen so far: run, so the next frame knows where it is.
  const bool visible = !rect || (rect->max.x > viewport.min.x && viewport.max.x > rect->min.x &&
                                 viewport.max.y > rect->min.y && rect->max.y > viewport.min.y);
  // The comparisons are strict: a node merely touching the viewport's edge counts as hidden.
  if (!visible) return std::nullopt;
  ui.request_redraw();
  return ui.time();
}

}  // namespace tovu_ui::widget
