#pragma once

#include <cstdint>

#include "tovu_core/geom/rect.h"
#include "tovu_ui/ui/ui.h"

namespace tovu_ui::widget {

// The touch handles under a text field's caret or the ends of its selection. They hold no state:
// the field decides every frame whether they show and where, and turns their drags into
// selection changes.
struct SelectionHandles {
  Id start;
  Id end;

  // The same pair in every frame and pass for one field.
  static SelectionHandles for_field(Id field);

  // Builds `count` handles (0, 1 or 2) at the frame's root: the start one hanging below `at.min`,
  // the end one below `at.max`, both points in window coordinates.
  void show(const ui::Ui& ui, const tovu_core::geom::Rect& at, std::uint8_t count,
            const tovu_core::geom::Rect& viewport) const;
};

}  // namespace tovu_ui::widget
