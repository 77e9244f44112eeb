/*
 * Turns a shape, a transform and a clip into a coverage buffer. Rectangles, rounded rectangles and
 * ellipses use exact area formulas when the transform allows it, and otherwise become paths for
 * the general rasterizer. The formula routes share one buffer and one set of scratch arrays, so a
 * returned reference holds its contents only until the next such fill. The prepare functions set
 * up the same scratch without writing rows, and a border ring is built as outer area minus inner
 * area.
 */
#include "tovu_gfx/raster/shape_rasterizer.h"

#include <algorithm>
#include <cmath>

#include "tovu_gfx/raster/coverage_byte.h"
#include "tovu_gfx/raster/device_space.h"

namespace tovu_gfx::raster {

namespace {

// Area of the unit disc inside [a, b] x [c, d], all in the first quadrant.
double disc_area(double a, double b, double c, double d) {
  // Nothing of the disc lies beyond 1, so the right edge is cut there. The test below also keeps a
  // under B, which the clamp in G needs.
  double B = std::min(b, 1.0);
  if (a >= B || c >= d) return 0;
  // Area under the unit circle from 0 to s, the integral of sqrt(1 - x * x). Fd(1) is pi / 4.
  auto Fd = [](double s) {
    s = std::clamp(s, 0.0, 1.0);
    return (s * std::sqrt(std::max(1 - s * s, 0.0)) + std::asin(s)) / 2;
  };
  // Disc area between a and B from the axis up to height t. Left of U the circle is higher than t,
  // giving a plain rectangle; right of U the circle itself is the top.
  auto G = [&](double t) {
    double U = std::clamp(std::sqrt(std::max(1 - t * t, 0.0)), a, B);
    return t * (U - a) + Fd(B) - Fd(U);
  };
  // The strip from c to d is the difference of two areas from the axis. The full quadrant gives
  // G(1) - G(0) = pi / 4.
  return G(d) - G(c);
}

// An interval of the unit-circle axis folded into the first quadrant: one or two pieces.
struct Folded {
  double lo[2], hi[2];
  int n;
};

// The disc is symmetric, so folding keeps areas. [-0.75, -0.5] becomes [0.5, 0.75], and [-0.5,
// 0.25] splits into [0, 0.5] and [0, 0.25].
Folded fold(double lo, double hi) {
  if (lo >= 0) return {{lo, 0}, {hi, 0}, 1};
  if (hi <= 0) return {{-hi, 0}, {-lo, 0}, 1};
  return {{0, 0}, {-lo, hi}, 2};
}

}  // namespace

const CoverageBuffer& ShapeRasterizer::empty() {
  buffer_.reset(PixelRect{});
  return buffer_;
}

const CoverageBuffer& ShapeRasterizer::fill_shape(const Shape& shape, const Transform& t,
                                                  const PixelRect& clip) {
  const bool axis_aligned = t.b == 0 && t.c == 0;
  if (const Rect* r = std::get_if<Rect>(&shape)) {
    if (axis_aligned) return fill_rect(*r, t, clip);
    // Rotated or skewed, a rectangle's coverage is no longer a column overlap times a row overlap,
    // so it goes through as a path.
    return rasterizer_.fill_path(Path::rect(*r), t, clip);
  }
  if (const RoundedRect* rr = std::get_if<RoundedRect>(&shape)) {
    if (rounded_rect_route(t)) {
      coverage_.rounded_rect(rounded_rect_to_device(*rr, t), clip, buffer_);
      return buffer_;
    }
    return rasterizer_.fill_path(Path::rounded_rect(*rr), t, clip);
  }
  if (const Ellipse* e = std::get_if<Ellipse>(&shape)) {
    if (axis_aligned) return fill_ellipse(*e, t, clip);
    return rasterizer_.fill_path(Path::ellipse(e->center, e->radii), t, clip);
  }
  const Path& p = std::get<Path>(shape);
  if (!p.data) return empty();
  return rasterizer_.fill_path(p, t, clip);
}

// Taking bounds of all four corners copes with negative scales that swap min and max. The bounds
// equal the shape only for an axis-aligned transform, which is not checked here; fill_shape tests
// it first.
PixelRect ShapeRasterizer::prepare_rect(const Rect& r, const Transform& t, const PixelRect& clip) {
  Vec2 corners[4] = {t.apply(r.min), t.apply({r.max.x, r.min.y}), t.apply(r.max),
                     t.apply({r.min.x, r.max.y})};
  Rect b = point_bounds(corners, 4);
  if (!(b.max.x > b.min.x) || !(b.max.y > b.min.y) || !std::isfinite(b.min.x) ||
      !std::isfinite(b.min.y) || !std::isfinite(b.max.x) || !std::isfinite(b.max.y)) {
    return {};
  }
  PixelRect target =
      PixelRect{floor_i32(b.min.x), floor_i32(b.min.y), ceil_i32(b.max.x), ceil_i32(b.max.y)}
          .intersect(clip);
  if (target.is_empty() || target.is_oversized()) return {};
  coverage_.prepare_axes(target, b.min.x, b.max.x, b.min.y, b.max.y);
  return target;
}

PixelRect ShapeRasterizer::prepare_rounded_rect(const RoundedRect& rr, const Transform& t,
                                                const PixelRect& clip) {
  // Empty also stands for a transform without the formula route, not just for a shape that covers
  // nothing.
  if (!rounded_rect_route(t)) return {};
  return coverage_.prepare_rounded_rect(rounded_rect_to_device(rr, t), clip);
}

const CoverageBuffer& ShapeRasterizer::fill_rect(const Rect& r, const Transform& t,
                                                 const PixelRect& clip) {
  const PixelRect target = prepare_rect(r, t, clip);
  if (target.is_empty()) return empty();
  // rect_rows takes its width and row count from the buffer, so the reset has to come first.
  buffer_.reset_for_whole_rows(target);
  coverage_.rect_rows(buffer_);
  return buffer_;
}

// Measures each pixel in coordinates where the ellipse is the unit disc, settles full and empty
// pixels by cheap tests, and integrates the rest.
const CoverageBuffer& ShapeRasterizer::fill_ellipse(const Ellipse& e, const Transform& t,
                                                    const PixelRect& clip) {
  Vec2 c = t.apply(e.center);
  float sx = t.a * e.radii.x + t.c * e.radii.y;
  float sy = t.b * e.radii.x + t.d * e.radii.y;
  // A mirroring transform gives negative radii; the ellipse is symmetric, so the size alone
  // matters.
  float rx = std::fabs(sx);
  float ry = std::fabs(sy);
  if (sx == 0 || sy == 0 || std::isnan(sx) || std::isnan(sy)) return empty();
  // One infinite or NaN term makes the sum non-finite, and adding as doubles keeps large finite
  // floats from overflowing.
  double sum = double{c.x} + double{c.y} + double{rx} + double{ry};
  if (!std::isfinite(sum)) return empty();
  PixelRect target =
      PixelRect{floor_i32(c.x - rx), floor_i32(c.y - ry), ceil_i32(c.x + rx), ceil_i32(c.y + ry)}
          .intersect(clip);
  if (target.is_empty() || target.is_oversized()) return empty();
  buffer_.reset(target);
  buffer_.rows_mut();

  const double cx = c.x, cy = c.y, Rx = rx, Ry = ry;
  const std::size_t w = buffer_.width();
  for (std::size_t r = 0; r < buffer_.height(); ++r) {
    double y = static_cast<double>(target.y0) + static_cast<double>(r);
    double vlo = (y - cy) / Ry;
    double vhi = (y + 1 - cy) / Ry;
    double far = std::max(std::fabs(vlo), std::fabs(vhi));
    double near = std::min(std::fabs(vlo), std::fabs(vhi));
    bool straddles = vlo <= 0 && vhi >= 0;
    // The fully covered middle run of the row.
    std::int64_t lo = 0, hi = 0;
    if (far < 1) {
      // Half the chord at the row edge farther from the centre, where the ellipse is narrower.
      // With cx = 10.5, Rx = 10 and far = 0.6, hw is 8 and pixels 3 to 17 are full.
      double hw = std::sqrt(1 - far * far) * Rx;
      lo = std::max<std::int64_t>(saturate_i32(std::ceil(cx - hw)), target.x0);
      hi = std::min<std::int64_t>(saturate_i32(std::floor(cx + hw)), target.x1);
      // Clipping can push hi below lo; this makes the run empty instead.
      hi = std::max(lo, hi);
    }
    Folded v = fold(vlo, vhi);
    std::uint8_t* dst = buffer_.row_mut(r);
    for (std::size_t k = 0; k < w; ++k) {
      std::int64_t xi = std::int64_t{target.x0} + static_cast<std::int64_t>(k);
      if (xi >= lo && xi < hi) {
        dst[k] = 255;
        continue;
      }
      double x = static_cast<double>(xi);
      double ulo = (x - cx) / Rx;
      double uhi = (x + 1 - cx) / Rx;
      double ufar = std::max(std::fabs(ulo), std::fabs(uhi));
      // If the corner farthest from the centre is inside the circle, the whole pixel is.
      if (ufar * ufar + far * far <= 1) {
        dst[k] = 255;
        continue;
      }
      // A pixel spanning the centre line is at distance 0 from it, though both its edges are not.
      double unear = uhi >= 0 && ulo <= 0 ? 0 : std::min(std::fabs(ulo), std::fabs(uhi));
      double vnear = straddles ? 0 : near;
      if (unear * unear + vnear * vnear >= 1) {
        dst[k] = 0;
        continue;
      }
      Folded u = fold(ulo, uhi);
      double area = 0;
      for (int i = 0; i < u.n; ++i) {
        // A pixel over the centre has two pieces on each axis, so up to four quadrant areas add
        // up.
        for (int j = 0; j < v.n; ++j) area += disc_area(u.lo[i], u.hi[i], v.lo[j], v.hi[j]);
      }
      // Scales the unit-disc area back to pixels. With radii 4 and 2, a pixel measures 1/8 there,
      // so an area of 1/16 is coverage 0.5.
      dst[k] = coverage_byte((Rx * Ry) * area);
    }
  }
  return buffer_;
}

// Outer coverage minus inner coverage, plus the coverage of each rectangle in `overlaps`, summed
// as doubles per pixel and turned into bytes last.
const CoverageBuffer& ShapeRasterizer::fill_rounded_rect_ring(const RoundedRect& outer,
                                                              const RoundedRect& inner,
                                                              std::span<const Rect> overlaps,
                                                              const PixelRect& clip) {
  const Rect& o = outer.rect;
  if (!(o.max.x > o.min.x) || !(o.max.y > o.min.y) || !std::isfinite(o.min.x) ||
      !std::isfinite(o.min.y) || !std::isfinite(o.max.x) || !std::isfinite(o.max.y)) {
    return empty();
  }
  PixelRect p =
      PixelRect{floor_i32(o.min.x), floor_i32(o.min.y), ceil_i32(o.max.x), ceil_i32(o.max.y)}
          .intersect(clip);
  if (p.is_empty() || p.is_oversized()) return empty();
  buffer_.reset(p);
  const std::size_t w = buffer_.width();
  ShapeCoverage& sc = coverage_;
  sc.working_row.assign(w, 0.0);
  sc.inner_working_row.assign(w, 0.0);
  sc.outer_corners.prepare(outer, p, !sc.plain_corners);
  const Rect& in = inner.rect;
  // An inner rectangle without area subtracts nothing, and the whole outer shape is filled.
  const bool inner_used = in.max.x > in.min.x && in.max.y > in.min.y;
  if (inner_used) sc.inner_corners.prepare(inner, p, !sc.plain_corners);
  // The columns are overwritten directly below. Without this, a later prepare_axes with its old
  // edges would take the ring's columns for its own.
  sc.forget_columns();
  sc.column_overlaps.clear();
  sc.inner_column_overlaps.clear();
  axis_overlaps(p.x0, p.x1, o.min.x, o.max.x, sc.column_overlaps);
  axis_overlaps(p.x0, p.x1, in.min.x, in.max.x, sc.inner_column_overlaps);
  auto overlap = [](double i, double lo, double hi) {
    return std::clamp(std::fmin(i + 1, hi) - std::fmax(i, lo), 0.0, 1.0);
  };
  std::span<std::uint8_t> rows = buffer_.rows_mut();
  std::span<double> working(sc.working_row.data(), w);
  std::span<double> inner_row(sc.inner_working_row.data(), w);
  for (std::size_t r = 0; r < buffer_.height(); ++r) {
    const std::int64_t y = std::int64_t{p.y0} + static_cast<std::int64_t>(r);
    const auto fy = static_cast<double>(y);
    double oy = overlap(fy, o.min.y, o.max.y);
    for (std::size_t k = 0; k < w; ++k) working[k] = sc.column_overlaps[k] * oy;
    // The corner cut applies to areas already scaled by the row overlap, so it must follow the
    // line above.
    sc.outer_corners.subtract_row(y, working);
    if (inner_used) {
      double iy = overlap(fy, in.min.y, in.max.y);
      for (std::size_t k = 0; k < w; ++k) inner_row[k] = sc.inner_column_overlaps[k] * iy;
      sc.inner_corners.subtract_row(y, inner_row);
      for (std::size_t k = 0; k < w; ++k) working[k] -= inner_row[k];
    }
    for (const Rect& q : overlaps) {
      double qy = overlap(fy, q.min.y, q.max.y);
      if (!(qy > 0)) continue;
      // Limits the columns to the buffer, which keeps the index into `working` between 0 and w -
      // 1.
      std::int64_t x0 = std::max<std::int64_t>(p.x0, floor_i32(q.min.x));
      std::int64_t x1 = std::min<std::int64_t>(std::int64_t{p.x0} + static_cast<std::int64_t>(w),
                                               ceil_i32(q.max.x));
      for (std::int64_t x = x0; x < x1; ++x) {
        working[static_cast<std::size_t>(x - p.x0)] +=
            qy * overlap(static_cast<double>(x), q.min.x, q.max.x);
      }
    }
    std::uint8_t* dst = rows.data() + r * w;
    // An added rectangle can lie over pixels the ring already covers: 0.75 + 0.5 is capped at 1.
    for (std::size_t k = 0; k < w; ++k) dst[k] = coverage_byte(std::min(working[k], 1.0));
  }
  return buffer_;
}

}  // namespace tovu_gfx::raster
