#include "tovu_gfx/raster/rounded_corner.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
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

// Values reused only where they are the same number bit for bit: -0 and NaN may draw otherwise.
bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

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
  // Which corner's edges hold the edges of each corner's columns and rows; -1 for none.
  int column_edges[4] = {-1, -1, -1, -1};
  int row_edges[4] = {-1, -1, -1, -1};
  right_mirrors_left = false;
  bottom_mirror_sum.reset();
  for (int k = 0; k < 4; ++k) {
    CornerTable& t = corners[k];
    columns_from[k] = -1;
    // Tables are resized, not cleared, below: every entry is written again.
    const auto without_tables = [&t] {
      t.columns.clear();
      t.rows.clear();
    };
    double r = rr.radii[k];
    if (!(r > 0)) {
      without_tables();
      continue;
    }
    double cx = ex[k] - sx[k] * r;
    double cy = ey[k] - sy[k] * r;
    std::int32_t c0 = std::max(floor_i32(std::min(cx, ex[k])), target.x0);
    std::int32_t c1 = std::min(ceil_i32(std::max(cx, ex[k])), target.x1);
    std::int32_t r0 = std::max(floor_i32(std::min(cy, ey[k])), target.y0);
    std::int32_t r1 = std::min(ceil_i32(std::max(cy, ey[k])), target.y1);
    if (c1 <= c0 || r1 <= r0) {
      without_tables();
      continue;
    }
    Circle circle{r, r * r};
    t.r = r;
    t.r2 = r * r;
    t.column_offset = static_cast<std::size_t>(std::int64_t{c0} - target.x0);
    t.first_row = r0;
    Edges& own = edges[k];

    // Corners on the same side with the same radius and columns have the same column table
    // (and likewise rows): copy it rather than compute the arcs again.
    const int column_twin = k == 3 ? 0 : k == 2 ? 1 : -1;
    const int row_twin = k == 1 ? 0 : k == 3 ? 2 : -1;
    if (share_twins && column_twin >= 0 && extent[column_twin].r == r &&
        extent[column_twin].c0 == c0 && extent[column_twin].c1 == c1) {
      t.columns = corners[column_twin].columns;
      column_edges[k] = column_edges[column_twin];
      columns_from[k] = columns_from[column_twin];
    } else {
      const auto n = static_cast<std::size_t>(std::int64_t{c1} - c0);
      // Edge i here is edge n - i of a mirrored corner across the shape.
      const Edges* mirror = nullptr;
      for (int d = 0; share_twins && d < k && !mirror; ++d) {
        if (sx[d] != sx[k] && extent[d].r == r && column_edges[d] >= 0 &&
            extent[d].c1 - extent[d].c0 == c1 - c0) {
          mirror = &edges[column_edges[d]];
        }
      }
      own.u.resize(n + 1);
      own.a_u.resize(n + 1);
      for (std::size_t i = 0; i <= n; ++i) {
        const double u = std::clamp(
            sx[k] * (static_cast<double>(c0 + static_cast<std::int64_t>(i)) - cx), 0.0, r);
        own.u[i] = u;
        own.a_u[i] = mirror && same_bits(mirror->u[n - i], u) ? mirror->a_u[n - i] : circle.area(u);
      }
      t.columns.resize(n);
      for (std::size_t j = 0; j < n; ++j) {
        const double u = own.u[j], un = own.u[j + 1];
        t.columns[j] = u <= un ? ArcColumn{u, u * u, own.a_u[j], un, un * un, own.a_u[j + 1]}
                               : ArcColumn{un, un * un, own.a_u[j + 1], u, u * u, own.a_u[j]};
      }
      column_edges[k] = k;
      columns_from[k] = k;
    }
    if (share_twins && row_twin >= 0 && extent[row_twin].r == r && extent[row_twin].r0 == r0 &&
        extent[row_twin].r1 == r1) {
      t.rows = corners[row_twin].rows;
      row_edges[k] = row_edges[row_twin];
    } else {
      const auto n = static_cast<std::size_t>(std::int64_t{r1} - r0);
      const Edges* mirror = nullptr;
      for (int d = 0; share_twins && d < k && !mirror; ++d) {
        if (sy[d] != sy[k] && extent[d].r == r && row_edges[d] >= 0 &&
            extent[d].r1 - extent[d].r0 == r1 - r0) {
          mirror = &edges[row_edges[d]];
        }
      }
      own.v.resize(n + 1);
      own.w_v.resize(n + 1);
      own.q_v.resize(n + 1);
      for (std::size_t i = 0; i <= n; ++i) {
        const double v = std::clamp(
            sy[k] * (static_cast<double>(r0 + static_cast<std::int64_t>(i)) - cy), 0.0, r);
        own.v[i] = v;
        if (mirror && same_bits(mirror->v[n - i], v)) {
          own.w_v[i] = mirror->w_v[n - i];
          own.q_v[i] = mirror->q_v[n - i];
        } else {
          const double w = circle.width_at(v);
          own.w_v[i] = w;
          own.q_v[i] = v * w - circle.area(std::min(w, r));
        }
      }
      t.rows.resize(n);
      for (std::size_t j = 0; j < n; ++j) {
        const double v = own.v[j], vn = own.v[j + 1];
        const double w = own.w_v[j], wn = own.w_v[j + 1];
        const double q = own.q_v[j], qn = own.q_v[j + 1];
        t.rows[j] = v <= vn ? ArcRow{v, v * v, w, q, vn, vn * vn, wn, qn}
                            : ArcRow{vn, vn * vn, wn, qn, v, v * v, w, q};
      }
      row_edges[k] = k;
    }
    extent[k] = {r, c0, c1, r0, r1};
  }
}

namespace {

// The part of column K of a corner box, within row R, that lies outside the circle; 0 when
// the pixel lies wholly inside.
// The same for a pixel the arc crosses.
[[gnu::always_inline]] inline double arc_outside_part(const ArcRow& R, const ArcColumn& K, double h,
                                                      double wd) {
  double lower =
      below(R.va, R.w_va, R.q_va, K.ub, K.a_ub) - below(R.va, R.w_va, R.q_va, K.ua, K.a_ua);
  double upper =
      below(R.vb, R.w_vb, R.q_vb, K.ub, K.a_ub) - below(R.vb, R.w_vb, R.q_vb, K.ua, K.a_ua);
  return h * wd + (lower - upper);
}
double outside_part(const CornerTable& t, const ArcRow& R, const ArcColumn& K, double h,
                    double wd) {
  if (K.ub2 + R.vb2 <= t.r2) return 0;       // wholly inside the circle
  if (K.ua2 + R.va2 >= t.r2) return wd * h;  // wholly outside
  return arc_outside_part(R, K, h, wd);
}

// Where corner T meets pixel row Y of a row WIDTH long: its arc row, the row's height inside
// the box and how many of its columns lie in the row; none when it misses the row.
struct CornerRow {
  const ArcRow* arc;
  double h;
  std::size_t n;
};
[[gnu::always_inline]] inline std::optional<CornerRow> corner_row(const CornerTable& t,
                                                                  std::int64_t y,
                                                                  std::size_t width) {
  std::int64_t i = y - t.first_row;
  if (i < 0 || i >= static_cast<std::int64_t>(t.rows.size())) return std::nullopt;
  const ArcRow& R = t.rows[static_cast<std::size_t>(i)];
  double h = R.vb - R.va;
  if (h <= 0 || width < t.column_offset) return std::nullopt;
  return CornerRow{&R, h, std::min(width - t.column_offset, t.columns.size())};
}

bool same_row(const ArcRow& a, const ArcRow& b) {
  return same_bits(a.va, b.va) && same_bits(a.va2, b.va2) && same_bits(a.w_va, b.w_va) &&
         same_bits(a.q_va, b.q_va) && same_bits(a.vb, b.vb) && same_bits(a.vb2, b.vb2) &&
         same_bits(a.w_vb, b.w_vb) && same_bits(a.q_vb, b.q_vb);
}

bool same_column(const ArcColumn& a, const ArcColumn& b) {
  return same_bits(a.ua, b.ua) && same_bits(a.ua2, b.ua2) && same_bits(a.a_ua, b.a_ua) &&
         same_bits(a.ub, b.ub) && same_bits(a.ub2, b.ub2) && same_bits(a.a_ub, b.a_ub);
}

}  // namespace

void RoundedCorners::find_bottom_mirror(std::size_t width) {
  // Bottom-right and bottom-left by their top twins.
  constexpr int kPairs[2][2] = {{2, 1}, {3, 0}};
  std::optional<std::int64_t> sum;
  std::int64_t top_end = std::numeric_limits<std::int64_t>::min();
  std::int64_t bottom_start = std::numeric_limits<std::int64_t>::max();
  for (const auto& [a, b] : kPairs) {
    const CornerTable& bottom = corners[a];
    const CornerTable& top = corners[b];
    const std::size_t n = bottom.rows.size();
    if (top.rows.size() != n) return;
    if (n == 0) continue;
    if (columns_from[a] < 0 || columns_from[a] != columns_from[b] ||
        bottom.column_offset != top.column_offset || !same_bits(bottom.r2, top.r2)) {
      return;
    }
    const std::int64_t s = bottom.first_row + top.first_row + static_cast<std::int64_t>(n) - 1;
    if (sum && *sum != s) return;
    sum = s;
    for (std::size_t i = 0; i < n; ++i) {
      if (!same_row(bottom.rows[i], top.rows[n - 1 - i])) return;
    }
    top_end = std::max(top_end, top.first_row + static_cast<std::int64_t>(n));
    bottom_start = std::min(bottom_start, bottom.first_row);
  }
  if (!sum || top_end > bottom_start) return;
  // Boxes on one row that share pixels have their parts subtracted in corner order.
  const auto span_of = [&](const CornerTable& t) {
    return std::pair{t.column_offset, std::min(width, t.column_offset + t.columns.size())};
  };
  for (const auto& [left, right] : {std::pair{0, 1}, std::pair{3, 2}}) {
    if (corners[left].rows.empty() || corners[right].rows.empty()) continue;
    const auto [l0, l1] = span_of(corners[left]);
    const auto [r0, r1] = span_of(corners[right]);
    if (l0 < r1 && r0 < l1) return;
  }
  bottom_mirror_sum = sum;
}

void RoundedCorners::find_mirrors(std::span<const double> columns, std::size_t width) {
  right_mirrors_left = false;
  bottom_mirror_sum.reset();
  find_bottom_mirror(width);
  const CornerTable& l = corners[0];
  const CornerTable& r = corners[1];
  const std::size_t n = l.columns.size();
  if (n == 0 || r.columns.size() != n || l.rows.size() != r.rows.size() ||
      l.first_row != r.first_row || !same_bits(l.r2, r.r2) ||
      l.column_offset + n > r.column_offset || r.column_offset + n > width ||
      columns.size() < width) {
    return;
  }
  for (std::size_t i = 0; i < l.rows.size(); ++i) {
    if (!same_row(l.rows[i], r.rows[i])) return;
  }
  for (std::size_t j = 0; j < n; ++j) {
    if (!same_column(l.columns[j], r.columns[n - 1 - j]) ||
        !same_bits(columns[l.column_offset + j], columns[r.column_offset + n - 1 - j])) {
      return;
    }
  }
  right_mirrors_left = true;
}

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
    if (&t == &corners[1] && right_mirrors_left) {
      const std::uint8_t* from = out.data() + corners[0].column_offset;
      std::uint8_t* to = out.data() + t.column_offset;
      // Eight bytes at a time, reversed within a word; the boxes do not overlap.
      std::size_t j = 0;
      for (; j + 8 <= n; j += 8) {
        std::uint64_t word;
        std::memcpy(&word, from + (n - 8 - j), 8);
        word = std::byteswap(word);
        std::memcpy(to + j, &word, 8);
      }
      for (; j < n; ++j) to[j] = from[n - 1 - j];
      continue;
    }
    // A column's far edge ub moves monotonically toward the circle's centre across the box, so
    // once one pixel lies wholly inside, so do all after it: walk from the outer side and stop.
    const bool left = &t == &corners[0] || &t == &corners[3];
    const std::ptrdiff_t step = left ? 1 : -1;
    const ArcColumn* arcs = t.columns.data();
    const double* box_columns = columns.data() + t.column_offset;
    std::uint8_t* box_out = out.data() + t.column_offset;
    auto j = static_cast<std::ptrdiff_t>(left ? 0 : n - 1);
    for (std::size_t done = 0; done < n; ++done, j += step) {
      const ArcColumn& K = arcs[j];
      double wd = K.ub - K.ua;
      if (wd <= 0) continue;
      if (K.ub2 + R.vb2 <= t.r2) break;
      // outside_part with the wholly inside case already left
      const double cut = K.ua2 + R.va2 >= t.r2 ? wd * h : arc_outside_part(R, K, h, wd);
      box_out[j] = coverage_byte(box_columns[j] * yr - cut);
    }
  }
}

}  // namespace tovu_gfx::raster
