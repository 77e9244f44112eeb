#pragma once

#include <optional>

#include "tovu_ui/widget/scroll_bar.h"

namespace tovu_ui::widget::scroll_area {

// Remembered per area between first passes.
struct FactMarks {
  bool touch_held = false;
  bool vertical_thumb_held = false;
  bool horizontal_thumb_held = false;
};

// The input facts of one build of a scroll area.
struct ScrollFacts {
  Vec2 pointer_velocity;
  Response vertical_track;
  Response horizontal_track;
  Response area;
  std::optional<Vec2> pointer;
  bool vertical_thumb_held = false;
  bool horizontal_thumb_held = false;
  bool touch_held = false;
  bool touch_released = false;  // held at the previous first pass, not now
  bool touch_pointer = false;

  // Only the frame's first pass updates the marks; a repeated pass reports no release.
  static ScrollFacts read(const ui::Ui& ui, Id area, const Senses& senses, const BarLayout& bars,
                          bool first_pass);

  const Response& track(bool vertical) const {
    return vertical ? vertical_track : horizontal_track;
  }
  bool thumb_held(bool vertical) const {
    return vertical ? vertical_thumb_held : horizontal_thumb_held;
  }
};

}  // namespace tovu_ui::widget::scroll_area
