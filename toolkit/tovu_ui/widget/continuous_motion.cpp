#include "tovu_ui/widget/continuous_motion.h"

namespace tovu_ui::widget {

std::optional<Duration> running_clock(const ui::Ui& ui, Id id) {
  std::optional<Rect> rect;
  Rect viewport;
  {
    auto state = ui.context.shared().borrow();
    if (state->reduced_motion) return std::nullopt;
    if (state->retained) rect = state->retained->rect_of(id);
    viewport = state->frame_input.viewport;
  }
  // Unseen so far: run, so the next frame knows where it is.
  const bool visible = !rect || (rect->max.x > viewport.min.x && viewport.max.x > rect->min.x &&
                                 viewport.max.y > rect->min.y && rect->max.y > viewport.min.y);
  if (!visible) return std::nullopt;
  ui.request_redraw();
  return ui.time();
}

}  // namespace tovu_ui::widget
