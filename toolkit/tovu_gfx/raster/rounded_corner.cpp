#include "tovu_gfx/raster/rounded_corner.h"

#include <algorithm>
#include <cmath>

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

void RoundedCorners::prepare(const tovu_core::geom::RoundedRect& rr, const PixelRect& target) {
  const auto& b = rr.rect;
  const double ex[4] = {b.min.x, b.max.x, b.max.x, b.min.x};
  const double ey[4] = {b.min.y, b.min.y, b.max.y, b.max.y};
  const double sx[4] = {-1, 1, 1, -1};
  const double sy[4] = {-1, -1, 1, 1};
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
}

void RoundedCorners::subtract_row(std::int64_t y, std::span<double> row) const {
  for (const CornerTable& t : corners) {
    std::int64_t i = y - t.first_row;
    if (i < 0 || i >= static_cast<std::int64_t>(t.rows.size())) continue;
    const ArcRow& R = t.rows[static_cast<std::size_t>(i)];
    double h = R.vb - R.va;
    if (h <= 0) continue;
    if (row.size() < t.column_offset) continue;
    std::size_t n = std::min(row.size() - t.column_offset, t.columns.size());
    for (std::size_t j = 0; j < n; ++j) {
      const ArcColumn& K = t.columns[j];
      double wd = K.ub - K.ua;
      if (wd <= 0) continue;
      if (K.ub2 + R.vb2 <= t.r2) continue;  // wholly inside the circle
      double outside;
      if (K.ua2 + R.va2 >= t.r2) {
        outside = wd * h;  // wholly outside
      } else {
        double lower = below(R.va, R.w_va, R.q_va, K.ub, K.a_ub) -
                       below(R.va, R.w_va, R.q_va, K.ua, K.a_ua);
        double upper = below(R.vb, R.w_vb, R.q_vb, K.ub, K.a_ub) -
                       below(R.vb, R.w_vb, R.q_vb, K.ua, K.a_ua);
        outside = h * wd + (lower - upper);
      }
      row[t.column_offset + j] -= outside;
    }
  }
}

}  // namespace tovu_gfx::raster
