/*
 * Answers bounds and equality by whichever alternative the shape's variant holds.
 */
#include "tovu_gfx/display/shape.h"

namespace tovu_gfx {

Rect Shape::bounds() const {
  struct {
    Rect operator()(const Rect& r) const { return r; }
    Rect operator()(const RoundedRect& r) const { return r.rect; }
    Rect operator()(const Ellipse& e) const { return {e.center - e.radii, e.center + e.radii}; }
    // A path without data gives the zero rectangle, without asking Path::bounds.
    Rect operator()(const Path& p) const { return p.data ? p.bounds() : Rect{}; }
  } visitor;
  return std::visit(visitor, base());
}

// Through base() this reaches the variant's comparison; p == q would call itself.
bool operator==(const Shape& p, const Shape& q) { return p.base() == q.base(); }

}  // namespace tovu_gfx
