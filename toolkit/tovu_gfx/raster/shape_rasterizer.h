#pragma once

#include "tovu_gfx/display/shape.h"
#include "tovu_gfx/raster/rasterizer.h"
#include "tovu_gfx/raster/shape_coverage.h"

namespace tovu_gfx::raster {

// Coverage of any shape: closed forms for rectangles (axis-aligned transforms), rounded
// rectangles (translation and one positive uniform scale) and ellipses (axis-aligned),
// the path rasteriser for everything else.
class ShapeRasterizer {
 public:
  // Valid until the next call on this rasteriser.
  const CoverageBuffer& fill_shape(const Shape& shape, const Transform& t, const PixelRect& clip);

  // The coverage of the ring outer minus inner, plus the overlap rectangles (square miter
  // corners), within the clip; all in device space.
  const CoverageBuffer& fill_rounded_rect_ring(const RoundedRect& outer, const RoundedRect& inner,
                                               std::span<const Rect> overlaps,
                                               const PixelRect& clip);
  // fill_shape of an axis-aligned rectangle without writing its rows: the pixels it covers,
  // empty when nothing, with coverage_scratch() prepared for ShapeCoverage::rect_row.
  PixelRect prepare_rect(const Rect& r, const Transform& t, const PixelRect& clip);
  // The same for a rounded rectangle under a translation and one positive uniform scale, for
  // ShapeCoverage::rounded_rect_row; empty as well when the transform takes the path route.
  PixelRect prepare_rounded_rect(const RoundedRect& rr, const Transform& t, const PixelRect& clip);
  static bool rounded_rect_route(const Transform& t) {
    return t.b == 0 && t.c == 0 && t.a > 0 && t.d == t.a;
  }
  Rasterizer& path_rasterizer() { return rasterizer_; }
  ShapeCoverage& coverage_scratch() { return coverage_; }
  CoverageBuffer& buffer() { return buffer_; }

 private:
  const CoverageBuffer& fill_rect(const Rect& r, const Transform& t, const PixelRect& clip);
  const CoverageBuffer& fill_ellipse(const Ellipse& e, const Transform& t, const PixelRect& clip);
  const CoverageBuffer& empty();

  Rasterizer rasterizer_;
  ShapeCoverage coverage_;
  CoverageBuffer buffer_;
};

}  // namespace tovu_gfx::raster
