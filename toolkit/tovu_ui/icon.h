#pragma once

#include <optional>

#include "tovu_core/geom/rect.h"
#include "tovu_gfx/display/canvas.h"
#include "tovu_gfx/display/paint.h"
#include "tovu_gfx/path/path.h"

namespace tovu_ui {

// A vector icon: a path in view-box units, filled or stroked.
struct Icon {
  // None fills the path; a width strokes it, in view-box units.
  std::optional<float> stroke_width;
  tovu_gfx::Path path;
  tovu_core::geom::Rect view_box;

  // Paths by content.
  friend bool operator==(const Icon&, const Icon&) = default;

  // Draws the icon scaled uniformly to fit `rect` and centred in it. Nothing is drawn when the
  // scale is not a positive finite number.
  void paint(tovu_gfx::Canvas& canvas, const tovu_core::geom::Rect& rect,
             const tovu_gfx::Paint& paint) const;
};

}  // namespace tovu_ui
