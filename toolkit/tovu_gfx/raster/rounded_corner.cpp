#include "tovu_gfx/raster/rounded_corner.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "tovu_gfx/raster/coverage_byte.h"

namespace tovu_gfx::raster {

namespace {

struct Circle {
  double r, r2;
  // Area under the quarter circle from 0 to u.
  double area(double u) const {
    return 0.5 * (u * std::sqrt(std::max(r2 - u * u, 0.0)) + r2 * std::asin(u / r));
  }
  // The u at which the circle reaches height v.
  double width_at(double v) const { return std::sqrt(std::max(r2 - v * v, 0.0)); }
};

// Area of {0 <= s <= u, 0 <= t <= min(v, circle height at s)} from the stored values.
double below(double v, double w_v, double q_v, double u, double a_u) {
  return u <= w_v ? v * u : q_v + a_u;
}

}  // namespace

void RoundedCorners::prepare(const tovu_core::geom::RoundedRect& rr, const PixelRect& target,
                             bool share_twins) {
  const auto& b = rr.rect;
  const double ex[4] = {b.min.x, b.max.x, b.max.x, b.min.x};
  const double ey[4] = {b.min.y, b.min.y, b.max.y, b.max.y};
  const double sx[4] = {-1, 1, 1, -1};
  const double sy[4] = {-1, -1, 1, 1};
  // Each built corner's radius and pixel extent; r = 0 marks a corner without tables.
  struct Extent {
    double r = 0;
    std::int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  } extent[4];
  for (int k = 0; k < 4; ++k) {
    CornerTable& t = corners[k];
    t.columns.clear();
    t.rows.clear();
    double r = rr.radii[k];
    if (!(r > 0)) continue;
    double cx = ex[k] - sx[k] * r;
    double cy = ey[k] - sy[k] * r;
    std::int32_t c0 = std::max(floor_i32(std::min(cx, ex[k])), target.x0);
    std::int32_t c1 = std::min(ceil_i32(std::max(cx, ex[k])), target.x1);
    std::int32_t r0 = std::max(floor_i32(std::min(cy, ey[k])), target.y0);
    std::int32_t r1 = std::min(ceil_i32(std::max(cy, ey[k])), target.y1);
    if (c1 <= c0 || r1 <= r0) continue;
    Circle circle{r, r * r};
    t.r = r;
    t.r2 = r * r;
    t.column_offset = static_cast<std::size_t>(std::int64_t{c0} - target.x0);
    t.first_row = r0;

    // Corners on the same side with the same radius and columns have the same column table
    // (and likewise rows): copy it rather than compute the arcs again.
    const int column_twin = k == 3 ? 0 : k == 2 ? 1 : -1;
    const int row_twin = k == 1 ? 0 : k == 3 ? 2 : -1;
    if (share_twins && column_twin >= 0 && extent[column_twin].r == r &&
        extent[column_twin].c0 == c0 && extent[column_twin].c1 == c1) {
      t.columns = corners[column_twin].columns;
    } else {
      auto u_of = [&](std::int32_t x) { return std::clamp(sx[k] * (x - cx), 0.0, r); };
      double u = u_of(c0);
      double a_u = circle.area(u);
      for (std::int32_t x = c0; x < c1; ++x) {
        double un = u_of(x + 1);
        double a_un = circle.area(un);
        if (u <= un) {
          t.columns.push_back({u, u * u, a_u, un, un * un, a_un});
        } else {
          t.columns.push_back({un, un * un, a_un, u, u * u, a_u});
        }
        u = un;
        a_u = a_un;
      }
    }
    if (share_twins && row_twin >= 0 && extent[row_twin].r == r && extent[row_twin].r0 == r0 &&
        extent[row_twin].r1 == r1) {
      t.rows = corners[row_twin].rows;
    } else {
      auto v_of = [&](std::int32_t y) { return std::clamp(sy[k] * (y - cy), 0.0, r); };
      auto q_of = [&](double v, double w) { return v * w - circle.area(std::min(w, r)); };
      double v = v_of(r0);
      double w_v = circle.width_at(v);
      double q_v = q_of(v, w_v);
      for (std::int32_t y = r0; y < r1; ++y) {
        double vn = v_of(y + 1);
        double w_vn = circle.width_at(vn);
        double q_vn = q_of(vn, w_vn);
        if (v <= vn) {
          t.rows.push_back({v, v * v, w_v, q_v, vn, vn * vn, w_vn, q_vn});
        } else {
          t.rows.push_back({vn, vn * vn, w_vn, q_vn, v, v * v, w_v, q_v});
        }
        v = vn;
        w_v = w_vn;
        q_v = q_vn;
      }
    }
    extent[k] = {r, c0, c1, r0, r1};
  }
}

namespace {

// The part of column K of a corner box, within row R, that lies outside the circle; 0 when
// the pixel lies wholly inside.
double outside_part(const CornerTable& t, const ArcRow& R, const ArcColumn& K, double h,
                    double wd) {
  if (K.ub2 + R.vb2 <= t.r2) return 0;       // wholly inside the circle
  if (K.ua2 + R.va2 >= t.r2) return wd * h;  // wholly outside
  double lower =
      below(R.va, R.w_va, R.q_va, K.ub, K.a_ub) - below(R.va, R.w_va, R.q_va, K.ua, K.a_ua);
  double upper =
      below(R.vb, R.w_vb, R.q_vb, K.ub, K.a_ub) - below(R.vb, R.w_vb, R.q_vb, K.ua, K.a_ua);
  return h * wd + (lower - upper);
}

// Where corner T meets pixel row Y of a row WIDTH long: its arc row, the row's height inside
// the box and how many of its columns lie in the row; none when it misses the row.
struct CornerRow {
  const ArcRow* arc;
  double h;
  std::size_t n;
};
std::optional<CornerRow> corner_row(const CornerTable& t, std::int64_t y, std::size_t width) {
  std::int64_t i = y - t.first_row;
  if (i < 0 || i >= static_cast<std::int64_t>(t.rows.size())) return std::nullopt;
  const ArcRow& R = t.rows[static_cast<std::size_t>(i)];
  double h = R.vb - R.va;
  if (h <= 0 || width < t.column_offset) return std::nullopt;
  return CornerRow{&R, h, std::min(width - t.column_offset, t.columns.size())};
}

}  // namespace

void RoundedCorners::subtract_row(std::int64_t y, std::span<double> row) const {
  for (const CornerTable& t : corners) {
    std::optional<CornerRow> c = corner_row(t, y, row.size());
    if (!c) continue;
    const ArcRow& R = *c->arc;
    const double h = c->h;
    for (std::size_t j = 0; j < c->n; ++j) {
      const ArcColumn& K = t.columns[j];
      double wd = K.ub - K.ua;
      if (wd <= 0) continue;
      if (K.ub2 + R.vb2 <= t.r2) continue;
      row[t.column_offset + j] -= outside_part(t, R, K, h, wd);
    }
  }
}

void RoundedCorners::write_row(std::int64_t y, std::span<const double> columns, double yr,
                               std::span<std::uint8_t> out) const {
  for (const CornerTable& t : corners) {
    std::optional<CornerRow> c = corner_row(t, y, out.size());
    if (!c) continue;
    const ArcRow& R = *c->arc;
    const double h = c->h;
    const std::size_t n = c->n;
    // A column's far edge ub moves monotonically toward the circle's centre across the box, so
    // once one pixel lies wholly inside, so do all after it: walk from the outer side and stop.
    const bool left = &t == &corners[0] || &t == &corners[3];
    for (std::size_t step = 0; step < n; ++step) {
      const std::size_t j = left ? step : n - 1 - step;
      const ArcColumn& K = t.columns[j];
      double wd = K.ub - K.ua;
      if (wd <= 0) continue;
      if (K.ub2 + R.vb2 <= t.r2) break;
      const std::size_t k = t.column_offset + j;
      out[k] = coverage_byte(columns[k] * yr - outside_part(t, R, K, h, wd));
    }
  }
}

}  // namespace tovu_gfx::raster
