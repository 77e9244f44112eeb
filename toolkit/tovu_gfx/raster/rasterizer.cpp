#include "tovu_gfx/raster/rasterizer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "tovu_gfx/raster/coverage_byte.h"
#include "tovu_gfx/vector_route.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tovu_gfx::raster {

namespace {

constexpr float TOLERANCE = kFillTolerance;

std::uint8_t row_byte(float a, FillRule rule) {
  return coverage_byte(winding_coverage(a, rule));
}

// q_end: the byte of the row's whole sum.
Span finish_row_with(std::uint8_t q_end, Span span, std::size_t e, std::span<std::uint8_t> out) {
  // A shape running on past the right edge lost its edges there: carry its coverage on.
  std::size_t width = out.size();
  if (span.second < width && q_end != 0) {
    std::memset(out.data() + span.second, q_end, width - span.second);
    return {span.first, width};
  }
  return {span.first, e};
}

Span finish_row(float a, Span span, std::size_t e, FillRule rule, std::span<std::uint8_t> out) {
  return finish_row_with(row_byte(a, rule), span, e, out);
}

}  // namespace

Span convert_row_plain(const float* cells, Span span, FillRule rule, std::span<std::uint8_t> out) {
  std::size_t e = std::min(out.size(), span.second);
  if (e <= span.first) return {0, 0};
  float a = 0;
  for (std::size_t c = span.first; c < e; ++c) {
    a += cells[c];
    out[c] = row_byte(a, rule);
  }
  return finish_row(a, span, e, rule, out);
}

namespace {

// True when the n cells from p are all +0, checked as raw bits eight bytes at a time.
template <std::size_t N>
inline bool all_zero(const float* p) {
  std::uint64_t any = 0;
  for (std::size_t i = 0; i < N; i += 2) {
    std::uint64_t v;
    std::memcpy(&v, p + i, sizeof v);
    any |= v;
  }
  return any == 0;
}

// Whether a cell is +0, from its bits: one compare, where a float compare also tests for NaN.
// A -0 cell counts as written; adding it leaves the sum and the byte as they are either way.
inline bool zero_cell(const float* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v == 0;
}

#if defined(__x86_64__)
// Four running sums from `sum` on, added one after another, and their bytes as
// nonzero_coverage_byte gives them, worked out side by side; `last` takes the fourth byte.
__attribute__((always_inline)) inline float nonzero_four(const float* cells, float sum,
                                                         std::uint8_t* out, std::uint8_t& last) {
  const float s0 = sum + cells[0];
  const float s1 = s0 + cells[1];
  const float s2 = s1 + cells[2];
  const float s3 = s2 + cells[3];
  const __m128 v = _mm_setr_ps(s0, s1, s2, s3);
  const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 half = _mm_set1_ps(0.5f);
  __m128 t =
      _mm_min_ps(_mm_set1_ps(255.0f), _mm_mul_ps(_mm_and_ps(v, abs_mask), _mm_set1_ps(255.0f)));
  t = _mm_and_ps(_mm_cmpge_ps(t, half), t);
  const __m128i q = _mm_cvttps_epi32(_mm_add_ps(t, half));
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q, q), _mm_setzero_si128());
  const int four = _mm_cvtsi128_si32(bytes);
  std::memcpy(out, &four, 4);
  last = static_cast<std::uint8_t>(static_cast<unsigned>(four) >> 24);
  return s3;
}
#endif

template <FillRule Rule>
#if defined(__x86_64__)
__attribute__((always_inline))
#endif
inline Span
convert_row_fast(const float* cells, Span span, std::span<std::uint8_t> out,
                 const std::uint64_t* touched, bool zeroed) {
  constexpr std::size_t BLOCK = Accumulator::BLOCK;
  auto unwritten = [touched](std::size_t block) {
    return (touched[block >> 6] >> (block & 63) & 1) == 0;
  };
  std::size_t e = std::min(out.size(), span.second);
  if (e <= span.first) return {0, 0};
  float a = 0;
  std::uint8_t byte = 0;
  std::size_t c = span.first;
  while (c < e) {
    if (!zero_cell(cells + c)) {
      // The run of non-zero cells with the sum and the byte in locals: the outer ones live
      // across the fills' calls, and the compiler stored them at every cell.
      float sum = a;
      std::uint8_t last = byte;
      auto add = [&](std::size_t i) {
        sum += cells[i];
        if constexpr (Rule == FillRule::NonZero) {
          last = nonzero_coverage_byte(sum);
        } else {
          last = even_odd_coverage_byte(sum);
        }
        out[i] = last;
      };
      do {
        // Four cells at once, zero or not: a zero leaves the sum's value and byte as they are,
        // and an edge's run of two to four cells then ends without a mispredicted test. The
        // row's last run may go past e: the cells there are zero (or past the span's written
        // blocks, zero too), so the bytes are the whole sum's, which the row carries on to the
        // edge when it is not 0.
        if (c + 4 <= out.size()) {
#if defined(__x86_64__)
          if constexpr (Rule == FillRule::NonZero) {
            c += 4;
            sum = nonzero_four(cells + c - 4, sum, out.data() + c - 4, last);
            continue;
          }
#endif
          add(c);
          add(c + 1);
          add(c + 2);
          add(c + 3);
          c += 4;
        } else {
          add(c++);
        }
      } while (c < e && !zero_cell(cells + c));
      a = sum;
      byte = last;
      continue;
    }
    // Adding zeros leaves the sum, and so the byte, as it is: fill the run at once.
    std::size_t run = c + 1;
    if (touched) {
      while (run < e) {
        const std::size_t block = run / BLOCK;
        if (unwritten(block)) {
          // On to the next written block, 64 blocks a bitmap word.
          const std::size_t last_word = ((e - 1) / BLOCK) >> 6;
          std::size_t w = block >> 6;
          std::uint64_t m = touched[w] & (~std::uint64_t{0} << (block & 63));
          while (m == 0 && ++w <= last_word) m = touched[w];
          run = m == 0 ? e : (w * 64 + static_cast<std::size_t>(std::countr_zero(m))) * BLOCK;
          continue;
        }
        std::size_t stop = std::min((block + 1) * BLOCK, e);
        while (run + 4 <= stop && all_zero<4>(cells + run)) run += 4;
        while (run < stop && zero_cell(cells + run)) ++run;
        if (run < stop) break;
      }
    } else {
      while (run + 16 <= e && all_zero<16>(cells + run)) run += 16;
      while (run + 4 <= e && all_zero<4>(cells + run)) run += 4;
      while (run < e && zero_cell(cells + run)) ++run;
    }
    run = std::min(run, e);
    if (byte != 0 || !zeroed) std::memset(out.data() + c, byte, run - c);
    c = run;
  }
  // The last byte worked out is the whole sum's: zero cells after it leave the sum alone.
  return finish_row_with(byte, span, e, out);
}

Span convert_row_body(const float* cells, Span span, FillRule rule, std::span<std::uint8_t> out,
                      const std::uint64_t* touched, bool zeroed) {
  return rule == FillRule::NonZero
             ? convert_row_fast<FillRule::NonZero>(cells, span, out, touched, zeroed)
             : convert_row_fast<FillRule::EvenOdd>(cells, span, out, touched, zeroed);
}

#if defined(__x86_64__)
// The same conversion with rounding instructions for trunc: the same bytes.
__attribute__((target("avx2"))) Span convert_row_avx2(const float* cells, Span span, FillRule rule,
                                                      std::span<std::uint8_t> out,
                                                      const std::uint64_t* touched, bool zeroed) {
  return rule == FillRule::NonZero
             ? convert_row_fast<FillRule::NonZero>(cells, span, out, touched, zeroed)
             : convert_row_fast<FillRule::EvenOdd>(cells, span, out, touched, zeroed);
}
#endif

// Grids of cells above this size fetch each row a few rows before converting it; smaller grids
// (a 1000-pixel square's 4 MB included) are still in cache and gain nothing from it.
constexpr std::size_t PREFETCH_MIN_BYTES = std::size_t{8} << 20;

// The optimised rows: a row repeating the one above is copied, the others converted with
// their written blocks. One call for all rows, so that no row pays for a call of its own.
template <FillRule Rule>
#if defined(__x86_64__)
__attribute__((always_inline))
#endif
inline void
convert_rows_fast(Accumulator& acc, CoverageBuffer& coverage) {
  const std::size_t h = acc.height();
  // Only rows that will be read are fetched: a row that repeats vertically is copied, not read.
  const std::size_t ahead = acc.cells_bytes() > PREFETCH_MIN_BYTES ? 4 : h;
  for (std::size_t r = 0; r < h; ++r) {
    if (r + ahead < h && !acc.repeats_vertically(r + ahead)) acc.prefetch_row(r + ahead);
    // Rows between straight vertical edges repeat: the same cells give the same bytes. Those
    // the accumulator vouches for are copied a run at a time.
    // Each row's cells are cleared once the next row no longer compares with them, while
    // they are still in the cache; the next reset then clears nothing.
    if (acc.repeats_vertically(r)) {
      std::size_t end = r + 1;
      while (end < h && acc.repeats_vertically(end)) ++end;
      coverage.copy_rows_over(r, end, r - 1);
      // Rows kept aside may have been written all the same, when a later line reached them.
      for (std::size_t k = r - 1; k + 1 < end; ++k) acc.clear_row(k);
      r = end - 1;
      continue;
    }
    if (r > 0 && acc.same_row(r - 1, r)) {
      coverage.copy_row_over(r, r - 1);
      acc.clear_row(r - 1);
      continue;
    }
    bool zeroed = false;
    const std::span<std::uint8_t> out = coverage.begin_row_over(r, zeroed);
    coverage.end_row_over(
        r, convert_row_fast<Rule>(acc.row(r), acc.span(r), out, acc.touched_row(r), zeroed));
    if (r > 0) acc.clear_row(r - 1);
  }
  if (h > 0) acc.clear_row(h - 1);
  acc.mark_cleared();
}

void convert_rows_body(Accumulator& acc, CoverageBuffer& coverage, FillRule rule) {
  if (rule == FillRule::NonZero) {
    convert_rows_fast<FillRule::NonZero>(acc, coverage);
  } else {
    convert_rows_fast<FillRule::EvenOdd>(acc, coverage);
  }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void convert_rows_avx2(Accumulator& acc, CoverageBuffer& coverage,
                                                       FillRule rule) {
  if (rule == FillRule::NonZero) {
    convert_rows_fast<FillRule::NonZero>(acc, coverage);
  } else {
    convert_rows_fast<FillRule::EvenOdd>(acc, coverage);
  }
}
#endif

#if defined(__x86_64__)
// Eight sums' bytes as nonzero_coverage_byte or even_odd_coverage_byte gives each, with their
// operations in their order.
template <FillRule Rule>
__attribute__((target("avx2"), always_inline)) inline __m256i group_bytes(__m256 a) {
  const __m256 half = _mm256_set1_ps(0.5f), full = _mm256_set1_ps(255.0f);
  __m256 v;
  if constexpr (Rule == FillRule::NonZero) {
    v = _mm256_and_ps(a, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
  } else {
    const __m256 two = _mm256_set1_ps(2.0f);
    const __m256 r = _mm256_sub_ps(
        a, _mm256_mul_ps(two, _mm256_round_ps(_mm256_mul_ps(a, half),
                                              _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC)));
    const __m256 below = _mm256_cmp_ps(r, _mm256_setzero_ps(), _CMP_LT_OQ);
    v = _mm256_blendv_ps(r, _mm256_add_ps(r, two), below);
    const __m256 above = _mm256_cmp_ps(v, _mm256_set1_ps(1.0f), _CMP_GT_OQ);
    v = _mm256_blendv_ps(v, _mm256_sub_ps(two, v), above);
  }
  // minps gives its second operand, the NaN, when one is NaN; the compare then drops it.
  __m256 t = _mm256_min_ps(full, _mm256_mul_ps(v, full));
  t = _mm256_and_ps(_mm256_cmp_ps(t, half, _CMP_GE_OQ), t);
  return _mm256_cvttps_epi32(_mm256_add_ps(t, half));
}

// A row of w bytes (at most 31) from a 32-byte row: one 32-byte store when `room` (it runs into
// the next rows, written after it, short of the buffer's end), else two overlapping stores of
// the widest size within w.
inline void put_row(std::uint8_t* row, const std::uint8_t* from, std::size_t w, bool room) {
  if (room) {
    std::memcpy(row, from, 32);
  } else if (w >= 16) {
    std::memcpy(row, from, 16);
    std::memcpy(row + w - 16, from + w - 16, 16);
  } else if (w >= 8) {
    std::memcpy(row, from, 8);
    std::memcpy(row + w - 8, from + w - 8, 8);
  } else if (w >= 4) {
    std::memcpy(row, from, 4);
    std::memcpy(row + w - 4, from + w - 4, 4);
  } else {
    for (std::size_t i = 0; i < w; ++i) row[i] = from[i];
  }
}

// The exponent fields of powers of two (2^31 too, converted as -2^31), biased by 127.
__attribute__((target("avx2"))) inline __m256i cell_of(__m256i power) {
  return _mm256_and_si256(_mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(power)), 23),
                          _mm256_set1_epi32(0xff));
}

// A column grid's rows eight at a time: lane k of a column group sums row 8 g + k from cell 0
// on, one cell after another as convert_row does from the span's first (the cells before it
// are +0 and leave the sum +0), and the bytes of eight columns are turned into eight rows'.
// Every cell is read once and zeroed as it is read. Rows are written whole: the bytes past a
// span are the whole sum's, 0 unless the row carries its coverage on to the right edge.
template <FillRule Rule>
__attribute__((target("avx2"))) void convert_column_groups(Accumulator& acc,
                                                           CoverageBuffer& coverage) {
  const std::size_t w = acc.width(), h = acc.height();
  const std::size_t ch = acc.column_height(), columns = acc.column_count();
  float* const cells = acc.column_cells_mut();
  const std::size_t blocks = (w + 7) / 8;  // columns with bytes, in eights
  const __m256 zero = _mm256_setzero_ps();
  // Byte k of each dword gathered: a dword's four columns of row k side by side.
  const __m256i gather = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0,
                                          4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  alignas(32) std::uint8_t rows[8][32];
  std::uint8_t* const out = coverage.row_mut(0);
  // Held apart: the rows' byte stores might alias the buffer's members.
  Span* const spans = coverage.spans_mut();
  for (std::size_t g = 0; g * 8 < h; ++g) {
    float* group = cells + 8 * g;
    __m256 a = zero;
    for (std::size_t j = 0; j < blocks; ++j) {
      __m256i q[8];
      for (std::size_t k = 0; k < 8; ++k) {
        float* at = group + (8 * j + k) * ch;
        a = _mm256_add_ps(a, _mm256_loadu_ps(at));
        _mm256_storeu_ps(at, zero);
        q[k] = group_bytes<Rule>(a);
      }
      // Columns 0-3 and 4-7 of rows 0-3 | 4-7, then each row's eight bytes.
      const __m256i b0 =
          _mm256_packus_epi16(_mm256_packs_epi32(q[0], q[1]), _mm256_packs_epi32(q[2], q[3]));
      const __m256i b1 =
          _mm256_packus_epi16(_mm256_packs_epi32(q[4], q[5]), _mm256_packs_epi32(q[6], q[7]));
      const __m256i t0 = _mm256_shuffle_epi8(b0, gather), t1 = _mm256_shuffle_epi8(b1, gather);
      const __m256i lo = _mm256_unpacklo_epi32(t0, t1);  // rows 0, 1 | 4, 5
      const __m256i hi = _mm256_unpackhi_epi32(t0, t1);  // rows 2, 3 | 6, 7
      const __m128i parts[4] = {_mm256_castsi256_si128(lo), _mm256_castsi256_si128(hi),
                                _mm256_extracti128_si256(lo, 1), _mm256_extracti128_si256(hi, 1)};
      for (std::size_t p = 0; p < 4; ++p) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&rows[2 * p][8 * j]), parts[p]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&rows[2 * p + 1][8 * j]),
                         _mm_unpackhi_epi64(parts[p], parts[p]));
      }
    }
    // Columns past the bytes and within a row's cells: cleared only. Lines write no cell past
    // them, so the padding columns stay 0.
    const std::size_t written = std::min(columns, w + 2);
    for (std::size_t c = 8 * blocks; c < written; ++c) _mm256_storeu_ps(group + c * ch, zero);
    // The eight rows' spans from their cell masks: the lowest and highest bits set, each a
    // power of two, are exact floats whose exponents are their cells.
    std::uint32_t* const marks = acc.column_masks(g);
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(marks));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(marks), _mm256_setzero_si256());
    const __m256i low = _mm256_and_si256(m, _mm256_sub_epi32(_mm256_setzero_si256(), m));
    __m256i smear = _mm256_or_si256(m, _mm256_srli_epi32(m, 1));
    smear = _mm256_or_si256(smear, _mm256_srli_epi32(smear, 2));
    smear = _mm256_or_si256(smear, _mm256_srli_epi32(smear, 4));
    smear = _mm256_or_si256(smear, _mm256_srli_epi32(smear, 8));
    smear = _mm256_or_si256(smear, _mm256_srli_epi32(smear, 16));
    const __m256i high = _mm256_xor_si256(smear, _mm256_srli_epi32(smear, 1));
    alignas(32) std::int32_t firsts[8], ends[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(firsts),
                       _mm256_sub_epi32(cell_of(low), _mm256_set1_epi32(127)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(ends),
                       _mm256_sub_epi32(cell_of(high), _mm256_set1_epi32(126)));
    const auto marked = ~static_cast<unsigned>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(m, _mm256_setzero_si256()))));
    for (std::size_t k = 0; k < 8 && 8 * g + k < h; ++k) {
      const std::size_t r = 8 * g + k;
      put_row(out + r * w, rows[k], w, r * w + 32 <= h * w);
      const auto first = static_cast<std::size_t>(firsts[k]);
      const auto end = static_cast<std::size_t>(ends[k]);
      const std::size_t e = std::min(w, end);
      if ((marked >> k & 1) == 0 || e <= first) {
        spans[r] = {0, 0};
      } else {
        spans[r] = {first, end < w && rows[k][w - 1] != 0 ? w : e};
      }
    }
  }
  acc.mark_cleared();
}
#endif

}  // namespace

namespace {

#if defined(__x86_64__)
// floor and ceil in lanes, then saturate_i32's clamp: the conversion gives INT32_MIN past
// either end and for NaN, so the lanes at 2^31 and above take INT32_MAX and NaN lanes 0.
__attribute__((target("avx2"))) PixelRect pixel_box_avx2(const Rect& b) {
  const __m128 v = _mm_setr_ps(b.min.x, b.min.y, b.max.x, b.max.y);
  const __m128 r = _mm_blend_ps(_mm_round_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC),
                                _mm_round_ps(v, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC), 0b1100);
  __m128i i = _mm_cvttps_epi32(r);
  const __m128 big = _mm_cmpge_ps(r, _mm_set1_ps(2147483648.0f));
  i = _mm_blendv_epi8(i, _mm_set1_epi32(std::numeric_limits<std::int32_t>::max()),
                      _mm_castps_si128(big));
  i = _mm_andnot_si128(_mm_castps_si128(_mm_cmpunord_ps(r, r)), i);
  alignas(16) std::int32_t e[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(e), i);
  return PixelRect{e[0], e[1], e[2], e[3]};
}
#endif

}  // namespace

namespace {

PixelRect pixel_box_on(const Rect& b, [[maybe_unused]] bool avx2) {
#if defined(__x86_64__)
  if (avx2) return pixel_box_avx2(b);
#endif
  return PixelRect{floor_i32(b.min.x), floor_i32(b.min.y), ceil_i32(b.max.x), ceil_i32(b.max.y)};
}

}  // namespace

PixelRect pixel_box(const Rect& b) {
  return pixel_box_on(b, vector_route() == VectorRoute::Avx2);
}

Span convert_row(const float* cells, Span span, FillRule rule, std::span<std::uint8_t> out,
                 const std::uint64_t* touched, bool zeroed) {
#if defined(__x86_64__)
  if (vector_route() == VectorRoute::Avx2) {
    return convert_row_avx2(cells, span, rule, out, touched, zeroed);
  }
#endif
  return convert_row_body(cells, span, rule, out, touched, zeroed);
}

const CoverageBuffer& Rasterizer::fill_path(const Path& path, const Transform& t,
                                            const PixelRect& clip) {
  auto nothing = [this]() -> const CoverageBuffer& {
    coverage_.reset(PixelRect{});
    return coverage_;
  };
  if (path.is_empty()) return nothing();
  // The route once a fill.
  const bool avx2 = vector_route() == VectorRoute::Avx2;

  const Rect& b = path.bounds();
  Vec2 corners[4] = {t.apply(b.min), t.apply({b.max.x, b.min.y}), t.apply(b.max),
                     t.apply({b.min.x, b.max.y})};
  // polyline_bounds differs from point_bounds only in the sign of a zero, which rounds alike.
  PixelRect box = pixel_box_on(polyline_bounds(corners, 4), avx2).intersect(clip);
  if (box.is_empty()) return nothing();

  polylines_.clear();
  polylines_.flatten(path, t, TOLERANCE);
  const auto& pts = polylines_.points;
  if (pts.empty()) return nothing();

  PixelRect target = pixel_box_on(polyline_bounds(pts.data(), pts.size()), avx2).intersect(clip);
  if (target.is_empty() || target.is_oversized()) {
    return nothing();
  }

  auto w = static_cast<std::uint32_t>(target.width());
  auto h = static_cast<std::uint32_t>(target.height());
  // Tiny targets' cells a column at a time, for their rows' conversion eight at once.
  accumulator_.use_columns(!plain_rows_);
  accumulator_.reset(w, h);
  // The optimised rows copy a row repeating the one above: its vertical pieces need no cells.
  // Narrow rows are cleared whole and convert quickly: there keeping rows aside costs more
  // than it saves.
  accumulator_.defer_vertical_rows(!plain_rows_ && w > CoverageBuffer::BLOCK_CLEAR_MAX_WIDTH);
  const float ox = static_cast<float>(target.x0);
  const float oy = static_cast<float>(target.y0);
  // Every subpath is filled as closed.
  accumulator_.add_polylines(pts.data(), polylines_.subpaths.data(), polylines_.subpaths.size(), ox,
                             oy);

  accumulator_.settle(plain_rows_);

  const FillRule rule = path.fill_rule == FillRule::NonZero ? FillRule::NonZero : FillRule::EvenOdd;
  if (plain_rows_) {
    coverage_.reset(target);
    for (std::size_t r = 0; r < h; ++r) {
      coverage_.write_row(r, [&](std::span<std::uint8_t> out) {
        return convert_row_plain(accumulator_.row(r), accumulator_.span(r), rule, out);
      });
    }
    return coverage_;
  }
#if defined(__x86_64__)
  if (accumulator_.columns()) {
    // Only ever on the AVX2 route. Every byte of every row is written.
    coverage_.reset_for_whole_rows(target);
    if (rule == FillRule::NonZero) {
      convert_column_groups<FillRule::NonZero>(accumulator_, coverage_);
    } else {
      convert_column_groups<FillRule::EvenOdd>(accumulator_, coverage_);
    }
    return coverage_;
  }
#endif
  // Every row's span is written whole, so the last fill's bytes need not be cleared first.
  coverage_.reset_for_rows(target);
#if defined(__x86_64__)
  if (avx2) {
    convert_rows_avx2(accumulator_, coverage_, rule);
    return coverage_;
  }
#endif
  convert_rows_body(accumulator_, coverage_, rule);
  return coverage_;
}

}  // namespace tovu_gfx::raster
