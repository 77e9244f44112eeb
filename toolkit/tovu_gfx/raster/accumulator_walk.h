#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tovu_gfx/raster/accumulator.h"

// The scalar walk, inlined into both routes: the plain one (accumulator.cpp) and the lines the
// AVX2 batches leave (accumulator_avx2.cpp). Included by those two files alone.
namespace tovu_gfx::raster {

// Through a signed 64-bit conversion, which is one instruction; values stay far below 2^63.
inline std::size_t to_index(float v) {
  return v > 0 ? static_cast<std::size_t>(static_cast<std::int64_t>(v)) : 0;
}

#if defined(__x86_64__)
#define TOVU_ACC_INLINE __attribute__((always_inline)) inline
#else
#define TOVU_ACC_INLINE inline
#endif

TOVU_ACC_INLINE void Accumulator::touch_column(std::size_t row, std::size_t first,
                                               std::size_t end) {
  // Cells up to 32; the bits past them drop out of the 32-bit mask.
  row_cells_[row] |=
      static_cast<std::uint32_t>((std::uint64_t{1} << end) - (std::uint64_t{1} << first));
}

TOVU_ACC_INLINE void Accumulator::touch(std::size_t row, std::size_t first, std::size_t end) {
  std::uint64_t* bits = touched_.data() + row * words_;
  for (std::size_t b = first / BLOCK; b <= (end - 1) / BLOCK; ++b) bits[b >> 6] |= 1ULL << (b & 63);
  Span& sp = spans_[row];
  sp = {std::min(sp.first, first), std::max(sp.second, end)};
  mixed_[row] = 1;
}

template <bool Columns>
TOVU_ACC_INLINE void Accumulator::add_line_body(float x0, float y0, float x1, float y1) {
  if (y0 == y1 || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) ||
      !std::isfinite(y1)) {
    return;
  }
  const float W = static_cast<float>(width_);
  const float H = static_cast<float>(height_);
  float dir = y0 < y1 ? 1.0f : -1.0f;
  float xt = x0, yt = y0, xb = x1, yb = y1;
  if (y0 > y1) {
    std::swap(xt, xb);
    std::swap(yt, yb);
  }
  if (yb <= 0 || yt >= H) return;

  float sx = xt, sy = yt, ex = xb, ey = yb;
  if (yt < 0) {
    sx = xt + (xb - xt) * ((0 - yt) / (yb - yt));
    sy = 0;
  }
  if (yb > H) {
    ex = xt + (xb - xt) * ((H - yt) / (yb - yt));
    ey = H;
  }

  // Split where the line crosses x = 0 and x = W, in increasing y.
  float split_x[2];
  float split_y[2];
  int splits = 0;
  bool cross0 = (sx < 0) != (ex < 0);
  bool crossW = (sx < W) != (ex < W);
  float y0c = 0, yWc = 0;
  if (cross0) y0c = sy + (ey - sy) * ((0 - sx) / (ex - sx));
  if (crossW) yWc = sy + (ey - sy) * ((W - sx) / (ex - sx));
  if (cross0 && crossW && y0c > yWc) {
    split_x[splits] = W, split_y[splits++] = yWc;
    split_x[splits] = 0, split_y[splits++] = y0c;
  } else {
    if (cross0) split_x[splits] = 0, split_y[splits++] = y0c;
    if (crossW) split_x[splits] = W, split_y[splits++] = yWc;
  }

  float px = sx, py = sy;
  for (int i = 0; i <= splits; ++i) {
    float qx = i < splits ? split_x[i] : ex;
    float qy = i < splits ? split_y[i] : ey;
    add_piece<Columns>(px, py, qx, qy, dir);
    px = qx;
    py = qy;
  }
}

template <bool Columns>
TOVU_ACC_INLINE void Accumulator::add_piece(float px, float py, float qx, float qy, float dir) {
  const float W = static_cast<float>(width_);
  if (px >= W && qx >= W) return;
  px = std::clamp(px, 0.0f, W);
  qx = std::clamp(qx, 0.0f, W);
  if (qy <= py) return;
  std::size_t y_begin = to_index(std::floor(py));
  std::size_t y_end = std::min(height_, to_index(std::ceil(qy)));
  if (y_begin >= y_end) return;

  const std::size_t stride = stride_;
  const float slope = (qx - px) / (qy - py);
  // Rows kept aside are written before this piece writes into them; a vertical piece keeping
  // its own whole rows aside writes only its first and last.
  if (!Columns && slope == 0 && keeps_vertical_rows() && !plain_lines_ && y_begin + 2 < y_end &&
      y_end <= (std::size_t{1} << 24)) {
    settle_before(y_begin, y_begin + 1);
    settle_before(y_end - 1, y_end);
  } else {
    settle_before(y_begin, y_end);
  }
  float x = px;
  std::size_t y = y_begin;
  // Long steep pieces: the per-row cells eight rows at a time; x alone is carried row to row.
  // Up to a slope of 2 a row takes at most four cells.
  if (!Columns && avx2_ && !plain_lines_ && slope != 0 && std::fabs(slope) <= 2 &&
      y_end - y_begin >= 16 && y_end <= (std::size_t{1} << 24) && width_ < (std::size_t{1} << 24)) {
    y = std::fabs(slope) <= 1 ? add_rows_avx2<false>(y, y_end, x, py, qy, slope, dir)
                              : add_rows_avx2<true>(y, y_end, x, py, qy, slope, dir);
  }
  for (; y < y_end; ++y) {
    float fy = static_cast<float>(y);
    float dy = std::min(fy + 1, qy) - std::max(fy, py);
    float xn = std::clamp(x + slope * dy, 0.0f, W);
    float d = dy * dir;
    float lo = std::min(x, xn);
    float hi = std::max(x, xn);
    float flo = std::floor(lo);
    std::size_t i0 = to_index(flo);
    std::size_t i1 = to_index(std::ceil(hi));

    if constexpr (Columns) {
      touch_column(y, i0, std::max(i0 + 1, i1) + 1);
    } else {
      touch(y, i0, std::max(i0 + 1, i1) + 1);
    }

    // Cell i of the row: one float after another, or a column's height apart on a column grid.
    const std::size_t step = Columns ? column_height_ : 1;
    float* cell = cells_.data() + (Columns ? y : y * stride);
    auto at = [cell, step](std::size_t i) -> float& { return cell[i * step]; };
    if (i1 <= i0 + 1) {
      float m = (x + xn) * 0.5f - flo;
      at(i0) += d * (1 - m);
      at(i0 + 1) += d * m;
    } else {
      float g = 1 / (hi - lo);
      float f0 = lo - flo;
      float f1 = hi - std::ceil(hi) + 1;
      float a0 = (1 - f0) * ((g * 0.5f) * (1 - f0));
      float am = f1 * ((g * 0.5f) * f1);
      at(i0) += d * a0;
      if (i1 == i0 + 2) {
        at(i0 + 1) += d * ((1 - a0) - am);
      } else {
        float a1 = g * (1.5f - f0);
        at(i0 + 1) += d * (a1 - a0);
        float dg = d * g;
        for (std::size_t c = i0 + 2; c + 1 < i1; ++c) at(c) += dg;
        float a2 = a1 + g * static_cast<float>(i1 - i0 - 3);
        at(i1 - 1) += d * ((1 - a2) - am);
      }
      at(i1) += d * am;
    }
    x = xn;
    // A vertical piece adds the same two cells to every whole row after its first: dy is 1,
    // x stays put (x + 0 is x once the first row has turned a -0 into +0), so the row's
    // values are worked out once. Below 2^24 rows every row index is exact in a float.
    if (slope == 0 && !plain_lines_ && y + 2 < y_end && y_end <= (std::size_t{1} << 24)) {
      y = add_vertical_rows(y + 1, y_end - 1, x, dir) - 1;
    }
  }
}

TOVU_ACC_INLINE std::size_t Accumulator::add_vertical_rows(std::size_t y_begin, std::size_t y_end,
                                                           float x, float d) {
  const float flo = std::floor(x);
  const std::size_t i0 = to_index(flo);
  const std::size_t i1 = to_index(std::ceil(x));
  const float m = (x + x) * 0.5f - flo;
  const VerticalRows v{y_begin, y_end, i0, std::max(i0 + 1, i1) + 1, d * (1 - m), d * m};
  if (keeps_vertical_rows()) {
    pending_.push_back(v);
    pending_begin_ = std::min(pending_begin_, y_begin);
    pending_end_ = std::max(pending_end_, y_end);
  } else {
    write_vertical_rows(v, y_begin, y_end);
  }
  return y_end;
}

TOVU_ACC_INLINE void Accumulator::write_vertical_rows(const VerticalRows& v, std::size_t y_begin,
                                                      std::size_t y_end) {
  const std::size_t stride = stride_;
  const std::size_t i0 = v.i0, touch_end = v.touch_end;
  const float a0 = v.a0, a1 = v.a1;
  if (columns_) {
    // A column grid's rows of one column lie one after another: each cell adds its value
    // alone, side by side. Only the rows' marks are read there.
    float* const c0 = cells_.data() + i0 * column_height_;
    float* const c1 = c0 + column_height_;
    for (std::size_t y = y_begin; y < y_end; ++y) c0[y] += a0;
    for (std::size_t y = y_begin; y < y_end; ++y) c1[y] += a1;
    for (std::size_t y = y_begin; y < y_end; ++y) touch_column(y, i0, touch_end);
    return;
  }
  // touch's blocks and span, the same every row, worked out once: the two cells lie in one
  // block or two neighbours. Locals, since a store to the bitmap might alias the members.
  const std::size_t b0 = i0 / BLOCK, b1 = (touch_end - 1) / BLOCK;
  const std::size_t w0 = b0 >> 6, w1 = b1 >> 6;
  const std::uint64_t m0 = std::uint64_t{1} << (b0 & 63), m1 = std::uint64_t{1} << (b1 & 63);
  const std::size_t words = words_;
  std::uint64_t* bits = touched_.data() + y_begin * words;
  Span* sp = spans_.data() + y_begin;
  float* cell = cells_.data() + y_begin * stride + i0;
  for (std::size_t y = y_begin; y < y_end; ++y, bits += words, ++sp, cell += stride) {
    bits[w0] |= m0;
    bits[w1] |= m1;
    *sp = {std::min(sp->first, i0), std::max(sp->second, touch_end)};
    cell[0] += a0;
    cell[1] += a1;
  }
}

TOVU_ACC_INLINE void Accumulator::add_polyline_body(const tovu_core::geom::Vec2* points,
                                                    std::size_t n, float ox, float oy) {
  if (n == 0) return;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    add_line_body<false>(points[i].x - ox, points[i].y - oy, points[i + 1].x - ox,
                         points[i + 1].y - oy);
  }
  const tovu_core::geom::Vec2 first = points[0], last = points[n - 1];
  if (first.x != last.x || first.y != last.y) {
    add_line_body<false>(last.x - ox, last.y - oy, first.x - ox, first.y - oy);
  }
}

}  // namespace tovu_gfx::raster
