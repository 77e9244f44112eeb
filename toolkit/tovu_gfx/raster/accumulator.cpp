#include "tovu_gfx/raster/accumulator.h"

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

#include "tovu_gfx/raster/accumulator_walk.h"
#include "tovu_gfx/vector_route.h"

// The accumulator's bookkeeping and its plain route; the AVX2 batches are in
// accumulator_avx2.cpp, the walk both take in accumulator_walk.h.
namespace tovu_gfx::raster {

void Accumulator::reset(std::uint32_t width, std::uint32_t height) {
  const std::size_t stride = stride_;
  if (cleared_) {
    // The row conversion left every cell 0.
  } else if (width_ > BLOCK_CLEAR_MAX_WIDTH) {
    // Only the written blocks of each written row; rows hold whole blocks. The members in
    // locals: the clearing stores might alias them, and they were read again every row.
    const std::size_t h = height_, words = words_;
    const Span* const spans = spans_.data();
    float* const cells = cells_.data();
    std::uint64_t* const touched = touched_.data();
    for (std::size_t r = 0; r < h; ++r) {
      if (spans[r].first >= spans[r].second) continue;
      float* row = cells + r * stride;
      std::uint64_t* bits = touched + r * words;
      for (std::size_t w = 0; w < words; ++w) {
        for (std::uint64_t m = bits[w]; m != 0; m &= m - 1) {
          std::size_t b = w * 64 + static_cast<std::size_t>(std::countr_zero(m));
          // A few stores in place, not a library call per block.
          std::memset(row + b * BLOCK, 0, BLOCK * sizeof(float));
        }
        bits[w] = 0;
      }
    }
  } else if (height_ > 0) {
    std::fill(cells_.begin(), cells_.begin() + grid_cells_, 0.0f);
    std::fill(touched_.begin(), touched_.begin() + height_ * words_, 0);
  }
  cleared_ = false;
  width_ = width;
  height_ = height;
  // Wide rows are padded to whole blocks, so that clearing and comparing never take part of
  // one; the padding is never written and stays 0.
  stride_ = width_ > BLOCK_CLEAR_MAX_WIDTH ? (width_ + 2 + BLOCK - 1) / BLOCK * BLOCK : width_ + 2;
  // Column grids: tiny targets, whose lines the AVX2 batches walk, on request.
  avx2_ = vector_route() == VectorRoute::Avx2;
  columns_ = want_columns_ && !plain_lines_ && avx2_ && width_ + 1 <= 32 &&
             height_ < (std::size_t{1} << 20);
  std::size_t need = stride_ * height_;
  if (columns_) {
    column_height_ = (height_ + 7) / 8 * 8;
    column_count_ = (width_ + 2 + 7) / 8 * 8;
    need = column_height_ * column_count_;
  }
  grid_cells_ = need;
  // Column grids' lines mark their cells per row, whether in batches or not.
  if (columns_ && row_cells_.size() < column_height_) row_cells_.resize(column_height_, 0);
  // Four cells of slack: the eight-row walk adds +0 to a fourth cell after a row's last one.
  if (cells_.size() < need + 4) cells_.resize(need + 4, 0.0f);
  std::size_t blocks = (stride_ + BLOCK - 1) / BLOCK;
  words_ = (blocks + 63) / 64;
  if (touched_.size() < words_ * height_) touched_.resize(words_ * height_, 0);
  if (columns_) {
    // A column grid reads no spans or mixed rows: they are only kept as large as the grid.
    if (spans_.size() < height_) spans_.resize(height_, Span{SIZE_MAX, 0});
    if (mixed_.size() < height_) mixed_.resize(height_, 0);
  } else {
    spans_.assign(height_, Span{SIZE_MAX, 0});
    mixed_.assign(height_, 0);
  }
  pending_.clear();
  // Room for a few shapes' vertical sides from the first use on, so that a later fill keeping
  // more aside than the first allocates nothing.
  if (pending_.capacity() < 16) pending_.reserve(16);
  pending_begin_ = SIZE_MAX;
  pending_end_ = 0;
}

namespace {

// Whether the 64 bytes at p and q are equal: unrolled in place of a library call per block.
inline bool same_64_bytes(const float* p, const float* q) {
#if defined(__SSE2__)
  __m128i diff = _mm_setzero_si128();
  for (int i = 0; i < 16; i += 4) {
    diff =
        _mm_or_si128(diff, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i))));
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi8(diff, _mm_setzero_si128())) == 0xffff;
#else
  return std::memcmp(p, q, 64) == 0;
#endif
}

}  // namespace

bool Accumulator::same_blocks(std::size_t a, std::size_t b) const {
#if defined(__x86_64__)
  if (avx2_) return same_blocks_avx2(a, b);
#endif
  const std::uint64_t* ta = touched_row(a);
  const std::uint64_t* tb = touched_row(b);
  for (std::size_t w = 0; w < words_; ++w) {
    if (ta[w] != tb[w]) return false;
  }
  // Blocks neither row marked are zero in both.
  const std::size_t stride = stride_;
  const float* ra = row(a);
  const float* rb = row(b);
  for (std::size_t w = 0; w < words_; ++w) {
    for (std::uint64_t m = ta[w]; m != 0; m &= m - 1) {
      std::size_t from = (w * 64 + static_cast<std::size_t>(std::countr_zero(m))) * BLOCK;
      if (from + BLOCK <= stride) {
        if (!same_64_bytes(ra + from, rb + from)) return false;
      } else if (std::memcmp(ra + from, rb + from, (stride - from) * sizeof(float)) != 0) {
        return false;  // a narrow row's last block, cut short
      }
    }
  }
  return true;
}

#if defined(__x86_64__)
namespace {
__attribute__((target("avx2"))) inline __m256i load(const float* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
}  // namespace

// The same with a block in two 32-byte compares: rows between long vertical edges are compared
// whole, a row at a time.
__attribute__((target("avx2"))) bool Accumulator::same_blocks_avx2(std::size_t a,
                                                                   std::size_t b) const {
  const std::uint64_t* ta = touched_row(a);
  const std::uint64_t* tb = touched_row(b);
  const std::size_t words = words_;
  for (std::size_t w = 0; w < words; ++w) {
    if (ta[w] != tb[w]) return false;
  }
  const std::size_t stride = stride_;
  const float* ra = row(a);
  const float* rb = row(b);
  for (std::size_t w = 0; w < words; ++w) {
    for (std::uint64_t m = ta[w]; m != 0; m &= m - 1) {
      const std::size_t from = (w * 64 + static_cast<std::size_t>(std::countr_zero(m))) * BLOCK;
      if (from + BLOCK <= stride) {
        const __m256i diff =
            _mm256_or_si256(_mm256_xor_si256(load(ra + from), load(rb + from)),
                            _mm256_xor_si256(load(ra + from + 8), load(rb + from + 8)));
        if (!_mm256_testz_si256(diff, diff)) return false;
      } else if (std::memcmp(ra + from, rb + from, (stride - from) * sizeof(float)) != 0) {
        return false;
      }
    }
  }
  return true;
}
#else
bool Accumulator::same_blocks_avx2(std::size_t a, std::size_t b) const {
  return same_blocks(a, b);
}
#endif

void Accumulator::add_line(float x0, float y0, float x1, float y1) {
#if defined(__x86_64__)
  if (avx2_) {
    add_line_avx2(x0, y0, x1, y1);
    return;
  }
#endif
  add_line_body<false>(x0, y0, x1, y1);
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

void Accumulator::add_polylines(const tovu_core::geom::Vec2* points, const SubpathRange* ranges,
                                std::size_t count, float ox, float oy) {
#if defined(__x86_64__)
  if (avx2_) {
    add_polylines_avx2(points, ranges, count, ox, oy);
    return;
  }
#endif
  for (std::size_t k = 0; k < count; ++k) {
    if (ranges[k].end <= ranges[k].start) continue;
    add_polyline_body(points + ranges[k].start, ranges[k].end - ranges[k].start, ox, oy);
  }
}

void Accumulator::settle(bool all) {
  if (pending_.empty()) return;
  const std::uint8_t* const mixed = mixed_.data();
  const std::size_t h = height_;
  for (const VerticalRows& v : pending_) {
    if (all) {
      write_vertical_rows(v, v.y_begin, v.y_end);
      continue;
    }
    // A row inside a run of rows only vertical pieces wrote is copied from the one above: its
    // cells are never read. Rows next to a mixed one are converted, or compared with the row
    // below, which a copy may then spare its conversion. (Kept rows start at row 1 or later.)
    auto read = [&](std::size_t y) {
      return (mixed[y - 1] | mixed[y]) != 0 || (y + 1 < h && mixed[y + 1] != 0);
    };
    for (std::size_t y = v.y_begin; y < v.y_end;) {
      std::size_t end = y;
      while (end < v.y_end && read(end)) ++end;
      if (end > y) write_vertical_rows(v, y, end);
      if (end >= v.y_end) break;
      // Past the run of unmixed rows, eight flags at a time, to the row above the next mixed one.
      std::size_t m = end + 2;
      while (m + 8 <= h) {
        std::uint64_t flags;
        std::memcpy(&flags, mixed + m, sizeof flags);
        if (flags != 0) break;
        m += 8;
      }
      while (m < h && mixed[m] == 0) ++m;
      if (m >= h) break;
      y = std::min(m - 1, v.y_end);
    }
  }
  pending_.clear();
  pending_begin_ = SIZE_MAX;
  pending_end_ = 0;
}

}  // namespace tovu_gfx::raster
