#pragma once

#include <vector>

#include "tovu_core/geom/rect.h"

namespace tovu_ui::frame {

// What layout hands back per node, in node order.
struct FrameRects {
  std::vector<tovu_core::geom::Rect> rects;          // window coordinates, snapped
  std::vector<tovu_core::geom::Vec2> content_sizes;  // logical pixels, not snapped
};

}  // namespace tovu_ui::frame
