/*
 * Builds the scale and offset that place part of an image on a rectangle, and compares patterns
 * without reading pixels.
 */
#include "tovu_gfx/display/image_pattern.h"

namespace tovu_gfx {

ImagePattern ImagePattern::fit_rect(Image image, const tovu_core::geom::Rect& source,
                                    const tovu_core::geom::Rect& destination) {
  float sx = destination.width() / source.width();
  float sy = destination.height() / source.height();
  // Source x 10..30 onto 100..140 gives sx = 2 and offset 100 - 10 * 2 = 80, so 10 lands on 100
  // and 30 on 140.
  tovu_core::geom::Transform t{sx, 0, 0, sy, destination.min.x - source.min.x * sx,
                               destination.min.y - source.min.y * sy};
  return ImagePattern{std::move(image), t, SpreadMode::Pad, true};
}

bool operator==(const ImagePattern& p, const ImagePattern& q) {
  // id() dereferences inner, so null images are compared by pointer: two nulls match, one does
  // not.
  bool same_image = p.image.inner && q.image.inner ? p.image.id() == q.image.id()
                                                   : p.image.inner == q.image.inner;
  return same_image && p.transform == q.transform && p.spread == q.spread &&
         p.smooth == q.smooth;
}

}  // namespace tovu_gfx
