#pragma once

#include "tovu_core/geom/rect.h"
#include "tovu_core/geom/transform.h"
#include "tovu_gfx/display/gradient.h"
#include "tovu_gfx/display/image.h"

namespace tovu_gfx {

// An image as a paint source.
struct ImagePattern {
  Image image;
  // From image pixel coordinates to the command's coordinates.
  tovu_core::geom::Transform transform;
  SpreadMode spread = SpreadMode::Pad;  // both axes
  bool smooth = true;                   // bilinear when true, nearest pixel when false

  // Maps `source` (image pixels) onto `destination`, padded and smooth.
  static ImagePattern fit_rect(Image image, const tovu_core::geom::Rect& source,
                               const tovu_core::geom::Rect& destination);
};

// Compares the image by id, not by its pixels.
bool operator==(const ImagePattern& p, const ImagePattern& q);

}  // namespace tovu_gfx
