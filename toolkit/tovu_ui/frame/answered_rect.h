#pragma once

#include <optional>

#include "tovu_core/geom/rect.h"
#include "tovu_ui/id_scope.h"

namespace tovu_ui::frame {

// A rectangle a widget read from the previous frame while building, which the new layout can
// prove stale.
struct AnsweredRect {
  std::optional<tovu_core::geom::Rect> rect;  // none: the id had no rectangle then
  NodeIndex node = 0;
  tovu_core::geom::Vec2 shift;  // how scrolling moved the node since the previous frame
  bool check_position = false;  // the node senses input: its position must hold, not only its size
};

}  // namespace tovu_ui::frame
