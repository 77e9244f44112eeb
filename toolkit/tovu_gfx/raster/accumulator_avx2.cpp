#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tovu_gfx/raster/accumulator.h"
#include "tovu_gfx/raster/accumulator_walk.h"

// The AVX2 route: eight lines a batch in lanes, each repeating the scalar walk's operations in
// its order, and the stems of small glyphs straight into their column cells. A line a batch
// can't take goes through the walk (accumulator_walk.h).
// [SECTION] stems into column cells
// [SECTION] lanes: points, rows and cells eight lines at a time
// [SECTION] batches of eight lines
// [SECTION] polylines through the batches

namespace tovu_gfx::raster {

// [SECTION] stems into column cells

// add_piece<true>'s operations for a vertical piece inside a tiny column grid, its rows' cells
// marked in row_cells_ as the batches mark theirs: stems are the lines of small glyphs the
// batches leave, and the walk's clipping and block bits cost more than their cells.
#if defined(__x86_64__)
__attribute__((target("avx2")))
#endif
void Accumulator::add_vertical_column_piece(float px, float py, float qx, float qy, float dir) {
  const float W = static_cast<float>(width_);
  px = std::clamp(px, 0.0f, W);
  qx = std::clamp(qx, 0.0f, W);
  const std::size_t y_begin = to_index(std::floor(py));
  const std::size_t y_end = std::min(height_, to_index(std::ceil(qy)));
  if (y_begin >= y_end) return;
  // The walk's x, worked out once: the slope is +0 and each row's dy positive, so the first row
  // goes from px to px + 0 (px but for a -0) and every later row stays there. Each row's cells
  // and their split follow from its two ends, the same every row after the first.
  const float slope = (qx - px) / (qy - py);
  const float fy0 = static_cast<float>(y_begin);
  const float x1 = std::clamp(px + slope * (std::min(fy0 + 1, qy) - std::max(fy0, py)), 0.0f, W);
  struct Columns {
    std::size_t i0, end;
    float m;
  };
  auto columns_of = [](float x, float xn) {
    const float lo = std::min(x, xn), hi = std::max(x, xn);
    const float flo = std::floor(lo);
    const std::size_t i0 = to_index(flo), i1 = to_index(std::ceil(hi));
    return Columns{i0, std::max(i0 + 1, i1) + 1, (x + xn) * 0.5f - flo};
  };
  const Columns first = columns_of(px, x1), rest = columns_of(x1, x1);
  const std::size_t step = column_height_;
  float* const cells = cells_.data();
  std::uint32_t* const masks = row_cells_.data();
  auto bits_of = [](const Columns& c) {
    return static_cast<std::uint32_t>((std::uint64_t{1} << c.end) - (std::uint64_t{1} << c.i0));
  };
  // A row as the walk adds it: d = dy * dir, its cells d * (1 - m) and d * m.
  auto add_row = [&](std::size_t y, const Columns& c) {
    const float fy = static_cast<float>(y);
    const float dy = std::min(fy + 1, qy) - std::max(fy, py);
    const float d = dy * dir;
    masks[y] |= bits_of(c);
    float* cell = cells + c.i0 * step + y;
    cell[0] += d * (1 - c.m);
    cell[step] += d * c.m;
  };
  add_row(y_begin, first);
  if (y_begin + 1 == y_end) return;
  if (y_begin + 2 < y_end) {
    // add_vertical_rows' whole rows: dy is 1, so d is dir.
    const float a0 = dir * (1 - rest.m), a1 = dir * rest.m;
    float* const col0 = cells + rest.i0 * step;
    float* const col1 = col0 + step;
    const std::uint32_t bits = bits_of(rest);
    for (std::size_t r = y_begin + 1; r < y_end - 1; ++r) {
      col0[r] += a0;
      col1[r] += a1;
      masks[r] |= bits;
    }
  }
  add_row(y_end - 1, rest);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void Accumulator::add_line_avx2(float x0, float y0, float x1,
                                                                float y1) {
  if (columns_) {
    // Stems inside the grid, which the batches leave: add_line_body clips nothing there and
    // passes the one piece on.
    const float W = static_cast<float>(width_), H = static_cast<float>(height_);
    if (x0 == x1 && x0 >= 0 && x0 < W && y0 != y1 && y0 >= 0 && y0 <= H && y1 >= 0 && y1 <= H) {
      if (y0 < y1) {
        add_vertical_column_piece(x0, y0, x1, y1, 1.0f);
      } else {
        add_vertical_column_piece(x1, y1, x0, y0, -1.0f);
      }
      return;
    }
    add_line_body<true>(x0, y0, x1, y1);
  } else {
    add_line_body<false>(x0, y0, x1, y1);
  }
}

namespace {

// [SECTION] lanes: points, rows and cells eight lines at a time

// std::min(a, b) and std::max(a, b) as one instruction each, NaN and signed zeros alike: minps
// and maxps give their second operand unless the first one wins.
__attribute__((target("avx2"))) inline __m256 min_of(__m256 a, __m256 b) {
  return _mm256_min_ps(b, a);
}
__attribute__((target("avx2"))) inline __m256 max_of(__m256 a, __m256 b) {
  return _mm256_max_ps(b, a);
}

// The low and the high pairs of lanes of a and b, interleaved in each half.
__attribute__((target("avx2"))) inline __m256 lo_pairs(__m256 a, __m256 b) {
  return _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(a), _mm256_castps_pd(b)));
}
__attribute__((target("avx2"))) inline __m256 hi_pairs(__m256 a, __m256 b) {
  return _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(a), _mm256_castps_pd(b)));
}

struct PointLanes {
  __m256 x, y;
};

__attribute__((target("avx2"))) inline __m256 pairs_in_order(__m256 v) {
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), _MM_SHUFFLE(3, 1, 2, 0)));
}

__attribute__((target("avx2"))) inline __m256 is_finite(__m256 v) {
  const __m256 abs_mask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  const __m256 inf = _mm256_set1_ps(std::numeric_limits<float>::infinity());
  return _mm256_cmp_ps(_mm256_and_ps(v, abs_mask), inf, _CMP_LT_OQ);
}

// Eight consecutive points, each minus (ox, oy), x and y apart.
__attribute__((target("avx2"))) inline PointLanes load_points(const tovu_core::geom::Vec2* p,
                                                              __m256 ox, __m256 oy) {
  const __m256 a = _mm256_loadu_ps(reinterpret_cast<const float*>(p));
  const __m256 b = _mm256_loadu_ps(reinterpret_cast<const float*>(p + 4));
  // x0 x1 x4 x5 | x2 x3 x6 x7, then the middle pairs swapped back into order.
  const __m256 x = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
  const __m256 y = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
  return {_mm256_sub_ps(pairs_in_order(x), ox), _mm256_sub_ps(pairs_in_order(y), oy)};
}

// One row of add_piece's walk for eight lines: the cells i0, i0 + 1, i0 + 2 get c0, c1, c2
// (c2 is +0 when the row stays within two cells, which leaves a cell as it is: a cell is
// never -0, since it starts at +0 and a sum is -0 only when both terms are). `ok` marks the
// lanes whose row is at most three cells wide and starts left of the grid's last column.
struct RowLanes {
  __m256 xn;
  __m256i i0, touch_end;
  __m256 c0, c1, c2;
  __m256i ok;
};

// What row_lanes and row_lanes4 share: the row's end column, its cells, and the areas of a row
// within one cell column or across two.
struct RowShared {
  __m256 xn, d, lo, hi, flo, ceil_hi;
  __m256i i0, i1, i0_1, i0_2, touch_end;
  __m256 a_c0, a_c1;
  __m256 g, f0, a0, am, b_c1;
};

__attribute__((target("avx2"), always_inline)) inline RowShared row_shared(__m256 x, __m256 fy,
                                                                           __m256 py, __m256 qy,
                                                                           __m256 slope, __m256 dir,
                                                                           __m256 w) {
  const __m256 one = _mm256_set1_ps(1), half = _mm256_set1_ps(0.5f), zero = _mm256_setzero_ps();
  const __m256i one_i = _mm256_set1_epi32(1);
  RowShared r;
  const __m256 dy = _mm256_sub_ps(min_of(_mm256_add_ps(fy, one), qy), max_of(fy, py));
  r.xn = min_of(max_of(_mm256_add_ps(x, _mm256_mul_ps(slope, dy)), zero), w);
  r.d = _mm256_mul_ps(dy, dir);
  r.lo = min_of(x, r.xn);
  r.hi = max_of(x, r.xn);
  r.flo = _mm256_round_ps(r.lo, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  r.ceil_hi = _mm256_round_ps(r.hi, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
  r.i0 = _mm256_cvttps_epi32(r.flo);
  r.i1 = _mm256_cvttps_epi32(r.ceil_hi);
  r.i0_1 = _mm256_add_epi32(r.i0, one_i);
  r.touch_end = _mm256_add_epi32(_mm256_max_epi32(r.i0_1, r.i1), one_i);
  r.i0_2 = _mm256_add_epi32(r.i0_1, one_i);
  // Within one cell column.
  const __m256 m = _mm256_sub_ps(_mm256_mul_ps(_mm256_add_ps(x, r.xn), half), r.flo);
  r.a_c0 = _mm256_mul_ps(r.d, _mm256_sub_ps(one, m));
  r.a_c1 = _mm256_mul_ps(r.d, m);
  // Across two cell columns (and the first and last of three).
  r.g = _mm256_div_ps(one, _mm256_sub_ps(r.hi, r.lo));
  r.f0 = _mm256_sub_ps(r.lo, r.flo);
  const __m256 f1 = _mm256_add_ps(_mm256_sub_ps(r.hi, r.ceil_hi), one);
  const __m256 gh = _mm256_mul_ps(r.g, half);
  const __m256 rest0 = _mm256_sub_ps(one, r.f0);
  r.a0 = _mm256_mul_ps(rest0, _mm256_mul_ps(gh, rest0));
  r.am = _mm256_mul_ps(f1, _mm256_mul_ps(gh, f1));
  r.b_c1 = _mm256_mul_ps(r.d, _mm256_sub_ps(_mm256_sub_ps(one, r.a0), r.am));
  return r;
}

__attribute__((target("avx2"))) inline RowLanes row_lanes(__m256 x, __m256 fy, __m256 py, __m256 qy,
                                                          __m256 slope, __m256 dir, __m256 w,
                                                          __m256i wi) {
  const RowShared s = row_shared(x, fy, py, qy, slope, dir, w);
  const __m256i one_i = _mm256_set1_epi32(1);
  RowLanes r;
  r.xn = s.xn;
  r.i0 = s.i0;
  r.touch_end = s.touch_end;
  r.ok = _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_add_epi32(s.i0_2, one_i), s.i1),
                          _mm256_cmpgt_epi32(wi, s.i0));
  const __m256 two = _mm256_castsi256_ps(_mm256_cmpeq_epi32(s.i1, s.i0_2));
  r.c0 = _mm256_blendv_ps(s.a_c0, _mm256_mul_ps(s.d, s.a0), two);
  r.c1 = _mm256_blendv_ps(s.a_c1, s.b_c1, two);
  r.c2 = _mm256_blendv_ps(_mm256_setzero_ps(), _mm256_mul_ps(s.d, s.am), two);
  return r;
}

// row_lanes for rows up to four cells wide (|slope| <= 2): the cells i0 .. i0 + 3 get c0 .. c3,
// the fourth as add_piece's walk gives it when it crosses two cell borders. `ok` marks the
// lanes whose row is at most four cells wide and ends inside the row's cells.
struct RowLanes4 {
  __m256 xn;
  __m256i i0, touch_end;
  __m256 c0, c1, c2, c3;
  __m256i ok;
};

__attribute__((target("avx2"))) inline RowLanes4 row_lanes4(__m256 x, __m256 fy, __m256 py,
                                                            __m256 qy, __m256 slope, __m256 dir,
                                                            __m256 w, __m256i wi) {
  const RowShared s = row_shared(x, fy, py, qy, slope, dir, w);
  const __m256 one = _mm256_set1_ps(1), zero = _mm256_setzero_ps();
  const __m256i one_i = _mm256_set1_epi32(1);
  RowLanes4 r;
  r.xn = s.xn;
  r.i0 = s.i0;
  r.touch_end = s.touch_end;
  const __m256i i0_3 = _mm256_add_epi32(s.i0_2, one_i);
  // i1 <= i0 + 3, and i0 + 3 at most width + 1, the row's last cell.
  r.ok = _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_add_epi32(i0_3, one_i), s.i1),
                          _mm256_cmpgt_epi32(wi, s.i0_1));
  const __m256 two = _mm256_castsi256_ps(_mm256_cmpeq_epi32(s.i1, s.i0_2));
  const __m256 three = _mm256_castsi256_ps(_mm256_cmpeq_epi32(s.i1, i0_3));
  const __m256 d_am = _mm256_mul_ps(s.d, s.am);
  // Three columns: a1 and a2 = a1 + g * (i1 - i0 - 3), that is g * 0.
  const __m256 a1 = _mm256_mul_ps(s.g, _mm256_sub_ps(_mm256_set1_ps(1.5f), s.f0));
  const __m256 a2 = _mm256_add_ps(a1, _mm256_mul_ps(s.g, zero));
  const __m256 t_c1 = _mm256_mul_ps(s.d, _mm256_sub_ps(a1, s.a0));
  const __m256 t_c2 = _mm256_mul_ps(s.d, _mm256_sub_ps(_mm256_sub_ps(one, a2), s.am));
  const __m256 wide = _mm256_or_ps(two, three);
  r.c0 = _mm256_blendv_ps(s.a_c0, _mm256_mul_ps(s.d, s.a0), wide);
  r.c1 = _mm256_blendv_ps(_mm256_blendv_ps(s.a_c1, s.b_c1, two), t_c1, three);
  r.c2 = _mm256_blendv_ps(_mm256_blendv_ps(zero, d_am, two), t_c2, three);
  r.c3 = _mm256_blendv_ps(zero, d_am, three);
  return r;
}

// The bits of the blocks holding cells i0 and end - 1, in a row of at most 32 blocks.
static_assert(Accumulator::BLOCK == 16);
__attribute__((target("avx2"))) inline __m256i block_bits(__m256i i0, __m256i end) {
  const __m256i one = _mm256_set1_epi32(1);
  return _mm256_or_si256(_mm256_sllv_epi32(one, _mm256_srli_epi32(i0, 4)),
                         _mm256_sllv_epi32(one, _mm256_srli_epi32(_mm256_sub_epi32(end, one), 4)));
}

// The bits of cells [i0, end) in a row of at most 32 cells (a shift by 32 gives 0).
__attribute__((target("avx2"))) inline __m256i cell_bits(__m256i i0, __m256i end) {
  const __m256i one = _mm256_set1_epi32(1);
  return _mm256_sub_epi32(_mm256_sllv_epi32(one, end), _mm256_sllv_epi32(one, i0));
}

// The lanes whose rows [first[k], end[k]) meet rows [rows_begin, rows_end) (a begin past
// INT32_MAX meets none).
__attribute__((target("avx2"))) unsigned lanes_reaching(const std::int32_t* first_rows,
                                                        const std::int32_t* end_rows,
                                                        std::size_t rows_begin,
                                                        std::size_t rows_end) {
  const __m256i first = _mm256_load_si256(reinterpret_cast<const __m256i*>(first_rows));
  const __m256i end = _mm256_load_si256(reinterpret_cast<const __m256i*>(end_rows));
  const __m256i b = _mm256_set1_epi32(static_cast<int>(
                    std::min<std::size_t>(rows_begin, std::numeric_limits<std::int32_t>::max()))),
                e = _mm256_set1_epi32(static_cast<int>(rows_end));
  const __m256i reach = _mm256_and_si256(_mm256_cmpgt_epi32(e, first), _mm256_cmpgt_epi32(end, b));
  return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(reach)));
}

// Eight consecutive rows' blocks of cells i0 and end - 1 marked in their one bitmap word each,
// and their spans widened to [i0, end), as the row-by-row walk marks them. Spans are pairs of
// 64-bit numbers, compared unsigned through a flipped top bit.
__attribute__((target("avx2"), always_inline)) inline void mark_eight_rows(std::uint64_t* words,
                                                                           Span* spans, __m256i i0,
                                                                           __m256i end) {
  // A span is stored as two 64-bit lanes, its start then its end.
  static_assert(sizeof(Span) == 2 * sizeof(std::uint64_t) &&
                offsetof(Span, second) == sizeof(std::uint64_t));
  const __m256i one = _mm256_set1_epi64x(1);
  const __m256i b0 = _mm256_srli_epi32(i0, 4);
  const __m256i b1 = _mm256_srli_epi32(_mm256_sub_epi32(end, _mm256_set1_epi32(1)), 4);
  for (int half = 0; half < 2; ++half) {
    const __m128i h0 = half ? _mm256_extracti128_si256(b0, 1) : _mm256_castsi256_si128(b0);
    const __m128i h1 = half ? _mm256_extracti128_si256(b1, 1) : _mm256_castsi256_si128(b1);
    const __m256i bits = _mm256_or_si256(_mm256_sllv_epi64(one, _mm256_cvtepu32_epi64(h0)),
                                         _mm256_sllv_epi64(one, _mm256_cvtepu32_epi64(h1)));
    auto* w = reinterpret_cast<__m256i*>(words + 4 * half);
    _mm256_storeu_si256(w, _mm256_or_si256(_mm256_loadu_si256(w), bits));
  }
  // Pairs (i0, end) of rows 0 1 | 4 5 and 2 3 | 6 7.
  const __m256i lo = _mm256_unpacklo_epi32(i0, end), hi = _mm256_unpackhi_epi32(i0, end);
  const __m128i pairs[4] = {_mm256_castsi256_si128(lo), _mm256_castsi256_si128(hi),
                            _mm256_extracti128_si256(lo, 1), _mm256_extracti128_si256(hi, 1)};
  const __m256i flip = _mm256_set1_epi64x(std::numeric_limits<std::int64_t>::min());
  for (int k = 0; k < 4; ++k) {
    auto* at = reinterpret_cast<__m256i*>(spans + 2 * k);
    const __m256i old = _mm256_loadu_si256(at);
    const __m256i now = _mm256_cvtepu32_epi64(pairs[k]);
    const __m256i o = _mm256_xor_si256(old, flip), n = _mm256_xor_si256(now, flip);
    // The new first where it is below the old one, the new end where it is above.
    const __m256i take =
        _mm256_blend_epi32(_mm256_cmpgt_epi64(o, n), _mm256_cmpgt_epi64(n, o), 0xcc);
    _mm256_storeu_si256(at, _mm256_blendv_epi8(old, now, take));
  }
}

}  // namespace

// [SECTION] batches of eight lines

struct Accumulator::BatchGrid {
  __m256 w, h;  // width and height
  __m256i wi;   // width
  // Tiny grids: cell (i, y) at y * row_step + i * cell_step; step is cell_step.
  __m256i row_step, cell_step;
  std::size_t step;
};

// The lanes repeat add_line_body's and add_piece's operations in their order, for the lines
// that need no clipping: both ends inside the grid, left of its right edge (a line ending on
// it would be split there).
template <bool Tiny>
__attribute__((target("avx2"), always_inline)) inline void Accumulator::add_eight_lines_avx2(
    const tovu_core::geom::Vec2* points, float ox, float oy, bool narrow, const BatchGrid& grid) {
  const __m256 vox = _mm256_set1_ps(ox), voy = _mm256_set1_ps(oy);
  const PointLanes p = load_points(points, vox, voy);
  const PointLanes q = load_points(points + 1, vox, voy);
  const __m256 zero = _mm256_setzero_ps();
  // add_line_body returns at once for these; lines with an end not finite are never inside,
  // so they take add_line_body, which returns at once for them too.
  const __m256 skip = _mm256_cmp_ps(p.y, q.y, _CMP_EQ_OQ);

  const __m256 w = grid.w, h = grid.h;
  const __m256i wi = grid.wi;
  const __m256 down = _mm256_cmp_ps(p.y, q.y, _CMP_LT_OQ);
  const __m256 dir = _mm256_blendv_ps(_mm256_set1_ps(-1), _mm256_set1_ps(1), down);
  const __m256 swap = _mm256_cmp_ps(p.y, q.y, _CMP_GT_OQ);
  const __m256 px = _mm256_blendv_ps(p.x, q.x, swap), py = _mm256_blendv_ps(p.y, q.y, swap);
  const __m256 qx = _mm256_blendv_ps(q.x, p.x, swap), qy = _mm256_blendv_ps(q.y, p.y, swap);
  __m256 inside =
      _mm256_and_ps(_mm256_cmp_ps(py, zero, _CMP_GE_OQ), _mm256_cmp_ps(qy, h, _CMP_LE_OQ));
  inside = _mm256_and_ps(inside, _mm256_and_ps(_mm256_cmp_ps(px, zero, _CMP_GE_OQ),
                                               _mm256_cmp_ps(qx, zero, _CMP_GE_OQ)));
  inside = _mm256_and_ps(
      inside, _mm256_and_ps(_mm256_cmp_ps(px, w, _CMP_LT_OQ), _mm256_cmp_ps(qx, w, _CMP_LT_OQ)));
  const __m256 slope = _mm256_div_ps(_mm256_sub_ps(qx, px), _mm256_sub_ps(qy, py));
  inside = _mm256_and_ps(inside, is_finite(slope));

  const __m256i y_begin =
      _mm256_cvttps_epi32(_mm256_round_ps(py, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
  const __m256i y_end =
      _mm256_cvttps_epi32(_mm256_round_ps(qy, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC));
  const __m256i rows = _mm256_sub_epi32(y_end, y_begin);
  const __m256i one_i = _mm256_set1_epi32(1);
  const RowLanes r0 = row_lanes(px, _mm256_cvtepi32_ps(y_begin), py, qy, slope, dir, w, wi);
  const RowLanes r1 = row_lanes(r0.xn, _mm256_cvtepi32_ps(_mm256_add_epi32(y_begin, one_i)), py, qy,
                                slope, dir, w, wi);
  // Lines over two rows and over three take their second row from r1; three-row lines their
  // third from r2, worked out only when a batch holds one. Tiny grids leave them to
  // add_line_body: small glyphs have few, and their walk pays for the test.
  const __m256i second_rows = _mm256_cmpgt_epi32(rows, one_i);
  const __m256i three_rows = _mm256_cmpeq_epi32(rows, _mm256_set1_epi32(3));
  __m256i fast = _mm256_and_si256(_mm256_castps_si256(inside), r0.ok);
  fast = _mm256_and_si256(fast, _mm256_cmpgt_epi32(_mm256_set1_epi32(Tiny ? 3 : 4), rows));
  fast = _mm256_andnot_si256(_mm256_andnot_si256(r1.ok, second_rows), fast);

  alignas(32) std::int32_t y0[8], i00[8], te0[8], i01[8], te1[8], i02[8], te2[8];
  alignas(32) std::int32_t at0[8], at1[8], at2[8], bits0[8], bits1[8], bits2[8];
  alignas(32) float c00[8], c10[8], c20[8], c01[8], c11[8], c21[8], c02[8], c12[8], c22[8];
  RowLanes r2{};
  bool third = false;
  if constexpr (!Tiny) {
    third = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(fast, three_rows))) != 0;
    if (third) {
      r2 = row_lanes(r1.xn, _mm256_cvtepi32_ps(_mm256_add_epi32(y_begin, _mm256_set1_epi32(2))), py,
                     qy, slope, dir, w, wi);
      fast = _mm256_andnot_si256(_mm256_andnot_si256(r2.ok, three_rows), fast);
      _mm256_store_si256(reinterpret_cast<__m256i*>(i02), r2.i0);
      _mm256_store_si256(reinterpret_cast<__m256i*>(te2), r2.touch_end);
      _mm256_store_ps(c02, r2.c0);
      _mm256_store_ps(c12, r2.c1);
      _mm256_store_ps(c22, r2.c2);
    } else {
      fast = _mm256_andnot_si256(three_rows, fast);
    }
  }
  _mm256_store_si256(reinterpret_cast<__m256i*>(y0), y_begin);
  _mm256_store_si256(reinterpret_cast<__m256i*>(i00), r0.i0);
  _mm256_store_si256(reinterpret_cast<__m256i*>(te0), r0.touch_end);
  _mm256_store_si256(reinterpret_cast<__m256i*>(i01), r1.i0);
  _mm256_store_si256(reinterpret_cast<__m256i*>(te1), r1.touch_end);
  _mm256_store_ps(c00, r0.c0);
  _mm256_store_ps(c10, r0.c1);
  _mm256_store_ps(c20, r0.c2);
  _mm256_store_ps(c01, r1.c0);
  _mm256_store_ps(c11, r1.c1);
  _mm256_store_ps(c21, r1.c2);
  const unsigned skip_bits = static_cast<unsigned>(_mm256_movemask_ps(skip));
  const unsigned fast_bits = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(fast)));
  const unsigned two_bits =
      static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(second_rows)));
  const unsigned three_bits =
      static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(three_rows)));
  // Vertical rows kept aside that a fast lane from lane k on reaches are written first: before
  // the batch, and after a line left to add_line_body kept more aside. Lanes left to
  // add_line_body see to their own rows.
  // (Tiny grids keep no rows aside.)
  alignas(32) std::int32_t y_end0[8];
  if constexpr (!Tiny) _mm256_store_si256(reinterpret_cast<__m256i*>(y_end0), y_end);
  auto settle_lanes_from = [&](unsigned k) {
    if constexpr (Tiny) return;
    const unsigned lanes = lanes_reaching(y0, y_end0, pending_begin_, pending_end_);
    if ((lanes & fast_bits & ~skip_bits & (0xffu << k) & 0xff) != 0) settle(true);
  };
  if (!Tiny && pending_end_ != 0) settle_lanes_from(0);

  const std::size_t stride = stride_;
  float* const cells = cells_.data();
  std::uint64_t* const touched = touched_.data();
  Span* const spans = spans_.data();
  const std::size_t words = words_;
  std::uint8_t* const mixed = mixed_.data();
  auto mark = [spans, mixed](std::size_t y, std::size_t i0, std::size_t end) {
    Span& sp = spans[y];
    sp = {std::min(sp.first, i0), std::max(sp.second, end)};
    mixed[y] = 1;
  };
  auto add_cells = [](float* cell, float c0, float c1, float c2) {
    cell[0] += c0;
    cell[1] += c1;
    cell[2] += c2;
  };
  // A cell at a time: the next line mostly starts on a cell this one wrote, and a load over two
  // cells another line stored one by one waits for both stores to reach the cache.
  auto add_cells_one_by_one = [](float* cell, std::size_t step, float c0, float c1, float c2) {
    volatile float* v = cell;
    v[0] = v[0] + c0;
    v[step] = v[step] + c1;
    v[2 * step] = v[2 * step] + c2;
  };
  // Lines the lanes leave go to the walk out of line (add_line_avx2): inlined here, it made
  // the loops below slower.
  if constexpr (Tiny) {
    // Rows marked within 32 cells: each line's row marks its cells in the row's cell mask alone;
    // the spans and block bits follow from the masks once the polyline is done.
    // Cell (i, y) at y * stride + i, or on a column grid at i * column height + y.
    const __m256i row_step = grid.row_step, cell_step = grid.cell_step;
    const std::size_t step = grid.step;
    const __m256i y1 = _mm256_add_epi32(y_begin, one_i);
    _mm256_store_si256(reinterpret_cast<__m256i*>(at0),
                       _mm256_add_epi32(_mm256_mullo_epi32(y_begin, row_step),
                                        _mm256_mullo_epi32(r0.i0, cell_step)));
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(at1),
        _mm256_add_epi32(_mm256_mullo_epi32(y1, row_step), _mm256_mullo_epi32(r1.i0, cell_step)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(bits0), cell_bits(r0.i0, r0.touch_end));
    _mm256_store_si256(reinterpret_cast<__m256i*>(bits1), cell_bits(r1.i0, r1.touch_end));
    std::uint32_t* const masks = row_cells_.data();
    auto fast_lane = [&](unsigned k) __attribute__((always_inline)) {
      const auto y = static_cast<std::size_t>(y0[k]);
      masks[y] |= static_cast<std::uint32_t>(bits0[k]);
      add_cells_one_by_one(cells + at0[k], step, c00[k], c10[k], c20[k]);
      if (two_bits >> k & 1) {
        masks[y + 1] |= static_cast<std::uint32_t>(bits1[k]);
        add_cells_one_by_one(cells + at1[k], step, c01[k], c11[k], c21[k]);
      }
    };
    const unsigned lanes = ~skip_bits & 0xff;
    if ((lanes & ~fast_bits) == 0) {
      // Mostly every line the batch holds is in the lanes: no test a lane for the others.
      for (unsigned todo = lanes; todo != 0; todo &= todo - 1) {
        fast_lane(static_cast<unsigned>(std::countr_zero(todo)));
      }
      return;
    }
    for (unsigned todo = lanes; todo != 0; todo &= todo - 1) {
      const auto k = static_cast<unsigned>(std::countr_zero(todo));
      if ((fast_bits >> k & 1) == 0) {
        add_line_avx2(points[k].x - ox, points[k].y - oy, points[k + 1].x - ox,
                      points[k + 1].y - oy);
        continue;
      }
      fast_lane(k);
    }
    return;
  }
  if (narrow) {
    // One bitmap word a row, of at most 32 blocks, and cell offsets in 32 bits: each row's
    // offset and block bits come from the lanes too.
    const __m256i stride_i = _mm256_set1_epi32(static_cast<int>(stride));
    const __m256i at_0 = _mm256_add_epi32(_mm256_mullo_epi32(y_begin, stride_i), r0.i0);
    const __m256i at_1 =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_add_epi32(y_begin, one_i), stride_i), r1.i0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(at0), at_0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(at1), at_1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(bits0), block_bits(r0.i0, r0.touch_end));
    _mm256_store_si256(reinterpret_cast<__m256i*>(bits1), block_bits(r1.i0, r1.touch_end));
    if (third) {
      const __m256i y2 = _mm256_add_epi32(y_begin, _mm256_set1_epi32(2));
      _mm256_store_si256(reinterpret_cast<__m256i*>(at2),
                         _mm256_add_epi32(_mm256_mullo_epi32(y2, stride_i), r2.i0));
      _mm256_store_si256(reinterpret_cast<__m256i*>(bits2), block_bits(r2.i0, r2.touch_end));
    }
  }
  for (unsigned k = 0; k < 8; ++k) {
    if (skip_bits >> k & 1) continue;
    if ((fast_bits >> k & 1) == 0) {
      add_line_avx2(points[k].x - ox, points[k].y - oy, points[k + 1].x - ox, points[k + 1].y - oy);
      if (pending_end_ != 0) settle_lanes_from(k + 1);
      continue;
    }
    const auto y = static_cast<std::size_t>(y0[k]);
    const bool second = two_bits >> k & 1;
    if (narrow) {
      touched[y] |= static_cast<std::uint32_t>(bits0[k]);
      mark(y, static_cast<std::size_t>(i00[k]), static_cast<std::size_t>(te0[k]));
      add_cells(cells + at0[k], c00[k], c10[k], c20[k]);
      if (second) {
        touched[y + 1] |= static_cast<std::uint32_t>(bits1[k]);
        mark(y + 1, static_cast<std::size_t>(i01[k]), static_cast<std::size_t>(te1[k]));
        add_cells(cells + at1[k], c01[k], c11[k], c21[k]);
        if (three_bits >> k & 1) {
          touched[y + 2] |= static_cast<std::uint32_t>(bits2[k]);
          mark(y + 2, static_cast<std::size_t>(i02[k]), static_cast<std::size_t>(te2[k]));
          add_cells(cells + at2[k], c02[k], c12[k], c22[k]);
        }
      }
      continue;
    }
    // At most four cells: one or two blocks.
    auto add_row = [&](std::size_t row, std::size_t i0, std::size_t end, float c0, float c1,
                       float c2) {
      std::uint64_t* bits = touched + row * words;
      const std::size_t b0 = i0 / BLOCK, b1 = (end - 1) / BLOCK;
      bits[b0 >> 6] |= 1ULL << (b0 & 63);
      bits[b1 >> 6] |= 1ULL << (b1 & 63);
      mark(row, i0, end);
      add_cells(cells + row * stride + i0, c0, c1, c2);
    };
    add_row(y, static_cast<std::size_t>(i00[k]), static_cast<std::size_t>(te0[k]), c00[k], c10[k],
            c20[k]);
    if (second) {
      add_row(y + 1, static_cast<std::size_t>(i01[k]), static_cast<std::size_t>(te1[k]), c01[k],
              c11[k], c21[k]);
      if (three_bits >> k & 1) {
        add_row(y + 2, static_cast<std::size_t>(i02[k]), static_cast<std::size_t>(te2[k]), c02[k],
                c12[k], c22[k]);
      }
    }
  }
}

template <bool Four>
__attribute__((target("avx2"))) std::size_t Accumulator::add_rows_avx2(
    std::size_t y, std::size_t y_end, float& x_io, float py, float qy, float slope, float dir) {
  const float W = static_cast<float>(width_);
  const __m256 w = _mm256_set1_ps(W);
  const __m256i wi = _mm256_set1_epi32(static_cast<int>(width_));
  const __m256 vpy = _mm256_set1_ps(py), vqy = _mm256_set1_ps(qy);
  const __m256 vslope = _mm256_set1_ps(slope), vdir = _mm256_set1_ps(dir);
  const __m256 steps = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1);
  const std::size_t stride = stride_;
  float* const cells = cells_.data();
  std::uint64_t* const touched = touched_.data();
  Span* const spans = spans_.data();
  const std::size_t words = words_;
  std::uint8_t* const mixed = mixed_.data();
  float x = x_io;
  for (; y + 8 <= y_end; y += 8) {
    // Each row's starting column, as add_piece's walk carries it but without the clamp, which
    // leaves a column as it is unless it is below 0 or past W: only the adds wait on each other.
    // The steps slope * dy come from lanes, each as the walk works it out; the adds stay one
    // after another, in scalar registers, and the columns are put together with shuffles (an
    // array stored lane by lane and read back whole would wait on the stores).
    const __m256 fy = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(y)), steps);
    const __m256 step =
        _mm256_mul_ps(vslope, _mm256_sub_ps(min_of(_mm256_add_ps(fy, one), vqy), max_of(fy, vpy)));
    const __m128 s_lo = _mm256_castps256_ps128(step), s_hi = _mm256_extractf128_ps(step, 1);
    const __m128 x0 = _mm_set_ss(x);
    const __m128 x1 = _mm_add_ss(x0, s_lo);
    const __m128 x2 = _mm_add_ss(x1, _mm_movehdup_ps(s_lo));
    const __m128 x3 = _mm_add_ss(x2, _mm_movehl_ps(s_lo, s_lo));
    const __m128 x4 = _mm_add_ss(x3, _mm_shuffle_ps(s_lo, s_lo, _MM_SHUFFLE(3, 3, 3, 3)));
    const __m128 x5 = _mm_add_ss(x4, s_hi);
    const __m128 x6 = _mm_add_ss(x5, _mm_movehdup_ps(s_hi));
    const __m128 x7 = _mm_add_ss(x6, _mm_movehl_ps(s_hi, s_hi));
    const __m128 x8 = _mm_add_ss(x7, _mm_shuffle_ps(s_hi, s_hi, _MM_SHUFFLE(3, 3, 3, 3)));
    // Lanes 0 .. 3 of each pair of columns: a b a b, then a b c d.
    auto four = [](__m128 a, __m128 b, __m128 c, __m128 d) {
      return _mm_movelh_ps(_mm_unpacklo_ps(a, b), _mm_unpacklo_ps(c, d));
    };
    const __m256 next = _mm256_set_m128(four(x5, x6, x7, x8), four(x1, x2, x3, x4));
    const __m256 clamped =
        _mm256_or_ps(_mm256_cmp_ps(next, zero, _CMP_LT_OQ), _mm256_cmp_ps(w, next, _CMP_LT_OQ));
    const __m256 xv = _mm256_set_m128(four(x4, x5, x6, x7), four(x0, x1, x2, x3));
    struct {
      __m256i i0, touch_end, ok;
      __m256 c0, c1, c2, c3;
    } r;
    if constexpr (Four) {
      const RowLanes4 l = row_lanes4(xv, fy, vpy, vqy, vslope, vdir, w, wi);
      r = {l.i0, l.touch_end, l.ok, l.c0, l.c1, l.c2, l.c3};
    } else {
      const RowLanes l = row_lanes(xv, fy, vpy, vqy, vslope, vdir, w, wi);
      r = {l.i0, l.touch_end, l.ok, l.c0, l.c1, l.c2, _mm256_setzero_ps()};
    }
    if (_mm256_movemask_ps(_mm256_castsi256_ps(r.ok)) != 0xff || _mm256_movemask_ps(clamped) != 0) {
      break;
    }
    alignas(32) std::int32_t i0[8], te[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i0), r.i0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(te), r.touch_end);
    // Each row's four cells side by side, rows k and k + 4 in one vector: one add a row. c3 is
    // +0 on rows of three, and a cell plus +0 keeps its bits (a cell is never -0). A row of three
    // ending on its row's last cell reaches the next row's first one, or the grid's slack.
    const __m256 t0 = _mm256_unpacklo_ps(r.c0, r.c1), t1 = _mm256_unpackhi_ps(r.c0, r.c1);
    const __m256 t2 = _mm256_unpacklo_ps(r.c2, r.c3), t3 = _mm256_unpackhi_ps(r.c2, r.c3);
    const __m256 rows0 = lo_pairs(t0, t2), rows1 = hi_pairs(t0, t2);
    const __m256 rows2 = lo_pairs(t1, t3), rows3 = hi_pairs(t1, t3);
    float* const first_row = cells + y * stride;
    auto add_four = [&](std::size_t k, __m128 four) __attribute__((always_inline)) {
      float* cell = first_row + k * stride + static_cast<std::size_t>(i0[k]);
      _mm_storeu_ps(cell, _mm_add_ps(_mm_loadu_ps(cell), four));
    };
    if (words == 1) {
      // Rows of up to 64 blocks: the eight rows' bitmap words and spans, consecutive, in lanes.
      mark_eight_rows(touched + y, spans + y, r.i0, r.touch_end);
    } else {
      for (std::size_t k = 0; k < 8; ++k) {
        const std::size_t row = y + k;
        const auto first = static_cast<std::size_t>(i0[k]);
        const auto end = static_cast<std::size_t>(te[k]);
        const std::size_t b0 = first / BLOCK, b1 = (end - 1) / BLOCK;
        std::uint64_t* bits = touched + row * words;
        bits[b0 >> 6] |= 1ULL << (b0 & 63);
        bits[b1 >> 6] |= 1ULL << (b1 & 63);
        Span& sp = spans[row];
        sp = {std::min(sp.first, first), std::max(sp.second, end)};
      }
    }
    add_four(0, _mm256_castps256_ps128(rows0));
    add_four(1, _mm256_castps256_ps128(rows1));
    add_four(2, _mm256_castps256_ps128(rows2));
    add_four(3, _mm256_castps256_ps128(rows3));
    add_four(4, _mm256_extractf128_ps(rows0, 1));
    add_four(5, _mm256_extractf128_ps(rows1, 1));
    add_four(6, _mm256_extractf128_ps(rows2, 1));
    add_four(7, _mm256_extractf128_ps(rows3, 1));
    std::memset(mixed + y, 1, 8);
    x = _mm_cvtss_f32(x8);
  }
  x_io = x;
  return y;
}

// [SECTION] polylines through the batches

// The rows the polyline's batches may have marked lie within its points' rows.
__attribute__((target("avx2"))) void Accumulator::flush_row_cells(
    const tovu_core::geom::Vec2* points, std::size_t n, float oy) {
  std::uint32_t* const masks = row_cells_.data();
  auto flush = [&](std::size_t first, std::size_t end) {
    for (std::size_t r = first; r < end; ++r) {
      const std::uint32_t m = masks[r];
      if (m == 0) continue;
      masks[r] = 0;
      touched_[r * words_] |= std::uint64_t{(m & 0xffff) != 0} | std::uint64_t{(m >> 16) != 0} << 1;
      Span& sp = spans_[r];
      sp = {std::min(sp.first, static_cast<std::size_t>(std::countr_zero(m))),
            std::max(sp.second, static_cast<std::size_t>(32 - std::countl_zero(m)))};
      mixed_[r] = 1;
    }
  };
  // Every row, when there are no more rows than points.
  if (height_ <= n) {
    flush(0, height_);
    return;
  }
  const float inf = std::numeric_limits<float>::infinity();
  // minps and maxps give their second operand when the first is NaN: NaNs are passed over.
  __m256 lo = _mm256_set1_ps(inf), hi = _mm256_set1_ps(-inf);
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256 v = _mm256_loadu_ps(reinterpret_cast<const float*>(points + i));
    lo = _mm256_min_ps(v, lo);
    hi = _mm256_max_ps(v, hi);
  }
  alignas(32) float l[8], h[8];
  _mm256_store_ps(l, lo);
  _mm256_store_ps(h, hi);
  float y_lo = std::min({l[1], l[3], l[5], l[7]}), y_hi = std::max({h[1], h[3], h[5], h[7]});
  for (; i < n; ++i) {
    if (points[i].y < y_lo) y_lo = points[i].y;
    if (points[i].y > y_hi) y_hi = points[i].y;
  }
  if (!(y_lo <= y_hi)) return;  // no finite row at all, so no line was marked
  const float H = static_cast<float>(height_);
  const std::size_t first = to_index(std::min(std::floor(y_lo - oy) - 1, H));
  const std::size_t end = to_index(std::min(std::ceil(y_hi - oy) + 1, H));
  flush(first, end);
}

__attribute__((target("avx2"))) void Accumulator::add_polyline_avx2(
    const tovu_core::geom::Vec2* points, std::size_t n, float ox, float oy) {
  const SubpathRange all{0, n, true};
  add_polylines_avx2(points, &all, 1, ox, oy);
}

__attribute__((target("avx2"))) void Accumulator::add_polylines_avx2(
    const tovu_core::geom::Vec2* all_points, const SubpathRange* ranges, std::size_t count,
    float ox, float oy) {
  // Lane arithmetic in 32-bit integers and exact float row numbers.
  if (!plain_lines_ && width_ < (std::size_t{1} << 24) && height_ < (std::size_t{1} << 24)) {
    const bool narrow = stride_ <= 32 * BLOCK && stride_ * height_ < (std::size_t{1} << 31);
    // A batch's row marks cells below width + 1 alone (a cell past them takes only +0), so
    // width 31 still fits one 32-bit mask.
    const bool tiny = narrow && width_ + 1 <= 32;
    if (tiny && row_cells_.size() < height_) row_cells_.resize(height_, 0);
    // One call site for each batch kind, inlined: the calls' entries and exits cost more than
    // a batch's lines on small glyphs. The grid's lanes are worked out once for every range.
    BatchGrid grid;
    grid.w = _mm256_set1_ps(static_cast<float>(width_));
    grid.h = _mm256_set1_ps(static_cast<float>(height_));
    grid.wi = _mm256_set1_epi32(static_cast<int>(width_));
    grid.step = columns_ ? column_height_ : 1;
    grid.row_step = _mm256_set1_epi32(static_cast<int>(columns_ ? 1 : stride_));
    grid.cell_step = _mm256_set1_epi32(static_cast<int>(grid.step));
    tovu_core::geom::Vec2 tail[9];
    for (std::size_t r = 0; r < count; ++r) {
      if (ranges[r].end <= ranges[r].start) continue;
      const tovu_core::geom::Vec2* const points = all_points + ranges[r].start;
      const std::size_t n = ranges[r].end - ranges[r].start;
      for (std::size_t i = 0;; i += 8) {
        const tovu_core::geom::Vec2* p = points + i;
        const bool last = i + 9 > n;
        if (last) {
          // The last lines and the closing one, padded with copies of the first point: lines
          // from a point to itself, and a closing line when the ends meet, are level and add
          // nothing. One to eight points are left: read under a mask, which reads nothing past
          // them.
          const __m256i left = _mm256_set1_epi32(static_cast<int>(2 * (n - i)));
          const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
          const __m256i m0 = _mm256_cmpgt_epi32(left, lane);
          const __m256i m1 = _mm256_cmpgt_epi32(left, _mm256_add_epi32(lane, _mm256_set1_epi32(8)));
          const auto* from = reinterpret_cast<const float*>(points + i);
          const __m256 first =
              _mm256_castpd_ps(_mm256_broadcast_sd(reinterpret_cast<const double*>(points)));
          auto* to = reinterpret_cast<float*>(tail);
          _mm256_storeu_ps(
              to, _mm256_blendv_ps(first, _mm256_maskload_ps(from, m0), _mm256_castsi256_ps(m0)));
          _mm256_storeu_ps(to + 8, _mm256_blendv_ps(first, _mm256_maskload_ps(from + 8, m1),
                                                    _mm256_castsi256_ps(m1)));
          tail[8] = points[0];
          p = tail;
        }
        if (tiny) {
          add_eight_lines_avx2<true>(p, ox, oy, narrow, grid);
        } else {
          add_eight_lines_avx2<false>(p, ox, oy, narrow, grid);
        }
        if (last) break;
      }
      if (tiny && !columns_) flush_row_cells(points, n, oy);
    }
    return;
  }
  for (std::size_t r = 0; r < count; ++r) {
    if (ranges[r].end <= ranges[r].start) continue;
    add_polyline_body(all_points + ranges[r].start, ranges[r].end - ranges[r].start, ox, oy);
  }
}
#else
template <bool>
std::size_t Accumulator::add_rows_avx2(std::size_t y, std::size_t, float&, float, float, float,
                                       float) {
  return y;
}
void Accumulator::add_line_avx2(float x0, float y0, float x1, float y1) {
  add_line_body<false>(x0, y0, x1, y1);
}
void Accumulator::flush_row_cells(const tovu_core::geom::Vec2*, std::size_t, float) {}
struct Accumulator::BatchGrid {};
template <bool>
void Accumulator::add_eight_lines_avx2(const tovu_core::geom::Vec2* points, float ox, float oy,
                                       bool, const BatchGrid&) {
  for (int k = 0; k < 8; ++k) {
    add_line_body<false>(points[k].x - ox, points[k].y - oy, points[k + 1].x - ox,
                         points[k + 1].y - oy);
  }
}
void Accumulator::add_polyline_avx2(const tovu_core::geom::Vec2* points, std::size_t n, float ox,
                                    float oy) {
  add_polyline_body(points, n, ox, oy);
}
void Accumulator::add_polylines_avx2(const tovu_core::geom::Vec2* points,
                                     const SubpathRange* ranges, std::size_t count, float ox,
                                     float oy) {
  for (std::size_t k = 0; k < count; ++k) {
    if (ranges[k].end <= ranges[k].start) continue;
    add_polyline_body(points + ranges[k].start, ranges[k].end - ranges[k].start, ox, oy);
  }
}
#endif

}  // namespace tovu_gfx::raster
