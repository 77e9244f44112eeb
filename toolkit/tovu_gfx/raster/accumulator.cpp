#include "tovu_gfx/raster/accumulator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "tovu_gfx/raster/vector_route.h"

namespace tovu_gfx::raster {

namespace {

// At this width and below one block clear beats walking the spans.
constexpr std::size_t BLOCK_CLEAR_MAX_WIDTH = 64;

// Through a signed 64-bit conversion, which is one instruction; values stay far below 2^63.
std::size_t to_index(float v) {
  return v > 0 ? static_cast<std::size_t>(static_cast<std::int64_t>(v)) : 0;
}

}  // namespace

void Accumulator::reset(std::uint32_t width, std::uint32_t height) {
  std::size_t stride = width_ + 2;
  if (width_ > BLOCK_CLEAR_MAX_WIDTH) {
    // Only the written blocks of each written row.
    for (std::size_t r = 0; r < height_; ++r) {
      if (spans_[r].first >= spans_[r].second) continue;
      float* row = cells_.data() + r * stride;
      std::uint64_t* bits = touched_.data() + r * words_;
      for (std::size_t w = 0; w < words_; ++w) {
        for (std::uint64_t m = bits[w]; m != 0; m &= m - 1) {
          std::size_t b = w * 64 + static_cast<std::size_t>(std::countr_zero(m));
          std::size_t from = b * BLOCK;
          std::fill(row + from, row + std::min(from + BLOCK, stride), 0.0f);
        }
        bits[w] = 0;
      }
    }
  } else if (height_ > 0) {
    std::fill(cells_.begin(), cells_.begin() + height_ * stride, 0.0f);
    std::fill(touched_.begin(), touched_.begin() + height_ * words_, 0);
  }
  width_ = width;
  height_ = height;
  std::size_t need = (width_ + 2) * height_;
  if (cells_.size() < need) cells_.resize(need, 0.0f);
  std::size_t blocks = (width_ + 2 + BLOCK - 1) / BLOCK;
  words_ = (blocks + 63) / 64;
  if (touched_.size() < words_ * height_) touched_.resize(words_ * height_, 0);
  spans_.assign(height_, Span{0, 0});
  avx2_ = vector_route() == VectorRoute::Avx2;
}

bool Accumulator::same_blocks(std::size_t a, std::size_t b) const {
  const std::uint64_t* ta = touched_row(a);
  const std::uint64_t* tb = touched_row(b);
  if (std::memcmp(ta, tb, words_ * sizeof *ta) != 0) return false;
  // Blocks neither row marked are zero in both.
  const std::size_t stride = width_ + 2;
  const float* ra = row(a);
  const float* rb = row(b);
  for (std::size_t w = 0; w < words_; ++w) {
    for (std::uint64_t m = ta[w]; m != 0; m &= m - 1) {
      std::size_t from = (w * 64 + static_cast<std::size_t>(std::countr_zero(m))) * BLOCK;
      std::size_t n = std::min(from + BLOCK, stride) - from;
      if (std::memcmp(ra + from, rb + from, n * sizeof(float)) != 0) return false;
    }
  }
  return true;
}

#if defined(__x86_64__)
#define TOVU_ACC_INLINE __attribute__((always_inline)) inline
#else
#define TOVU_ACC_INLINE inline
#endif

TOVU_ACC_INLINE void Accumulator::touch(std::size_t row, std::size_t first, std::size_t end) {
  std::uint64_t* bits = touched_.data() + row * words_;
  for (std::size_t b = first / BLOCK; b <= (end - 1) / BLOCK; ++b) bits[b >> 6] |= 1ULL << (b & 63);
  Span& sp = spans_[row];
  if (sp.first < sp.second) {
    sp = {std::min(sp.first, first), std::max(sp.second, end)};
  } else {
    sp = {first, end};
  }
}

void Accumulator::add_line(float x0, float y0, float x1, float y1) {
#if defined(__x86_64__)
  if (avx2_) {
    add_line_avx2(x0, y0, x1, y1);
    return;
  }
#endif
  add_line_body(x0, y0, x1, y1);
}

void Accumulator::add_polyline(const tovu_core::geom::Vec2* points, std::size_t n, float ox,
                               float oy) {
#if defined(__x86_64__)
  if (avx2_) {
    add_polyline_avx2(points, n, ox, oy);
    return;
  }
#endif
  add_polyline_body(points, n, ox, oy);
}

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
    add_piece(px, py, qx, qy, dir);
    px = qx;
    py = qy;
  }
}

TOVU_ACC_INLINE void Accumulator::add_piece(float px, float py, float qx, float qy, float dir) {
  const float W = static_cast<float>(width_);
  if (px >= W && qx >= W) return;
  px = std::clamp(px, 0.0f, W);
  qx = std::clamp(qx, 0.0f, W);
  if (qy <= py) return;
  std::size_t y_begin = to_index(std::floor(py));
  std::size_t y_end = std::min(height_, to_index(std::ceil(qy)));
  if (y_begin >= y_end) return;

  const std::size_t stride = width_ + 2;
  const float slope = (qx - px) / (qy - py);
  float x = px;
  for (std::size_t y = y_begin; y < y_end; ++y) {
    float fy = static_cast<float>(y);
    float dy = std::min(fy + 1, qy) - std::max(fy, py);
    float xn = std::clamp(x + slope * dy, 0.0f, W);
    float d = dy * dir;
    float lo = std::min(x, xn);
    float hi = std::max(x, xn);
    float flo = std::floor(lo);
    std::size_t i0 = to_index(flo);
    std::size_t i1 = to_index(std::ceil(hi));

    touch(y, i0, std::max(i0 + 1, i1) + 1);

    float* cell = cells_.data() + y * stride;
    if (i1 <= i0 + 1) {
      float m = (x + xn) * 0.5f - flo;
      cell[i0] += d * (1 - m);
      cell[i0 + 1] += d * m;
    } else {
      float g = 1 / (hi - lo);
      float f0 = lo - flo;
      float f1 = hi - std::ceil(hi) + 1;
      float a0 = (1 - f0) * ((g * 0.5f) * (1 - f0));
      float am = f1 * ((g * 0.5f) * f1);
      cell[i0] += d * a0;
      if (i1 == i0 + 2) {
        cell[i0 + 1] += d * ((1 - a0) - am);
      } else {
        float a1 = g * (1.5f - f0);
        cell[i0 + 1] += d * (a1 - a0);
        float dg = d * g;
        for (std::size_t c = i0 + 2; c + 1 < i1; ++c) cell[c] += dg;
        float a2 = a1 + g * static_cast<float>(i1 - i0 - 3);
        cell[i1 - 1] += d * ((1 - a2) - am);
      }
      cell[i1] += d * am;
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
  const std::size_t stride = width_ + 2;
  const float flo = std::floor(x);
  const std::size_t i0 = to_index(flo);
  const std::size_t i1 = to_index(std::ceil(x));
  const std::size_t touch_end = std::max(i0 + 1, i1) + 1;
  const float m = (x + x) * 0.5f - flo;
  const float a0 = d * (1 - m);
  const float a1 = d * m;
  for (std::size_t y = y_begin; y < y_end; ++y) {
    touch(y, i0, touch_end);
    float* cell = cells_.data() + y * stride;
    cell[i0] += a0;
    cell[i0 + 1] += a1;
  }
  return y_end;
}

TOVU_ACC_INLINE void Accumulator::add_polyline_body(const tovu_core::geom::Vec2* points,
                                                    std::size_t n, float ox, float oy) {
  if (n == 0) return;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    add_line_body(points[i].x - ox, points[i].y - oy, points[i + 1].x - ox, points[i + 1].y - oy);
  }
  const tovu_core::geom::Vec2 first = points[0], last = points[n - 1];
  if (first.x != last.x || first.y != last.y) {
    add_line_body(last.x - ox, last.y - oy, first.x - ox, first.y - oy);
  }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void Accumulator::add_line_avx2(float x0, float y0, float x1,
                                                                 float y1) {
  add_line_body(x0, y0, x1, y1);
}
__attribute__((target("avx2"))) void Accumulator::add_polyline_avx2(
    const tovu_core::geom::Vec2* points, std::size_t n, float ox, float oy) {
  add_polyline_body(points, n, ox, oy);
}
#else
void Accumulator::add_line_avx2(float x0, float y0, float x1, float y1) {
  add_line_body(x0, y0, x1, y1);
}
void Accumulator::add_polyline_avx2(const tovu_core::geom::Vec2* points, std::size_t n, float ox,
                                    float oy) {
  add_polyline_body(points, n, ox, oy);
}
#endif

}  // namespace tovu_gfx::raster
