#include <algorithm>
#include <bit>
#include <cmath>

#include "tovu_gfx/raster/box_blur.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define TOVU_AVX2 1
#endif

// The box passes on each route: plain, SSE2 (a pixel's channels in four lanes) and AVX2 (two
// pixels a register, rows in pairs, columns held in registers), each the plain route's sums and
// divisions lane for lane. Which route runs, and over which region, box_blur.cpp decides.
namespace tovu_gfx::raster {
namespace {

inline std::uint32_t channel(std::uint32_t px, int c) {
  return (px >> (8 * c)) & 0xFF;
}

#if defined(__SSE2__)
// One pixel's channels as four 32-bit lanes, blue first.
inline __m128i widen_one(std::uint32_t px) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(px)), zero), zero);
}

// NarrowDivider in every lane, then the four quotients (each at most 255) packed into a pixel.
struct LaneDivider {
  __m128i multiplier;
  __m128i shift;
  __m128i bias;
  LaneDivider(const NarrowDivider& d, std::uint32_t b)
      : multiplier(_mm_set1_epi32(static_cast<int>(d.multiplier))),
        shift(_mm_cvtsi32_si128(d.shift)),
        bias(_mm_set1_epi32(static_cast<int>(b))) {}
  std::uint32_t operator()(__m128i sum) const {
    const __m128i n = _mm_add_epi32(sum, bias);
    const __m128i even = _mm_srl_epi64(_mm_mul_epu32(n, multiplier), shift);
    const __m128i odd = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(n, 32), multiplier), shift);
    __m128i q = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
    q = _mm_packs_epi32(q, q);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(q, q)));
  }
};
#endif

}  // namespace

void BoxBlur::box_rows(std::vector<std::uint32_t>& img, std::size_t w, std::size_t h,
                       std::size_t b) {
  const auto last = static_cast<std::int64_t>(w) - 1;
  const BoxDivider div(static_cast<std::uint32_t>(2 * b + 1));
  const auto ib = static_cast<std::int64_t>(b);
  row_copy_.resize(w);
  for (std::size_t y = 0; y < h; ++y) {
    std::uint32_t* row = img.data() + y * w;
    std::copy(row, row + w, row_copy_.begin());
    auto at = [&](std::int64_t i) {
      return row_copy_[static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, last))];
    };
    std::uint32_t sum[4] = {0, 0, 0, 0};
    for (std::int64_t j = -ib; j <= ib; ++j) {
      std::uint32_t px = at(j);
      for (int c = 0; c < 4; ++c) sum[c] += channel(px, c);
    }
    for (std::int64_t x = 0; x <= last; ++x) {
      std::uint32_t out = 0;
      for (int c = 0; c < 4; ++c) out |= div(sum[c] + static_cast<std::uint32_t>(b)) << (8 * c);
      row[x] = out;
      std::uint32_t add = at(x + ib + 1), sub = at(x - ib);
      for (int c = 0; c < 4; ++c) sum[c] = sum[c] + channel(add, c) - channel(sub, c);
    }
  }
}

void BoxBlur::box_columns(std::vector<std::uint32_t>& img, std::size_t w, std::size_t h,
                          std::size_t b) {
  const auto last = static_cast<std::int64_t>(h) - 1;
  const BoxDivider div(static_cast<std::uint32_t>(2 * b + 1));
  const auto ib = static_cast<std::int64_t>(b);
  copy_.assign(img.begin(), img.begin() + static_cast<std::ptrdiff_t>(w * h));
  column_sums_.assign(4 * w, 0);
  auto row_at = [&](std::int64_t y) {
    return copy_.data() + static_cast<std::size_t>(std::clamp<std::int64_t>(y, 0, last)) * w;
  };
  for (std::int64_t j = -ib; j <= ib; ++j) {
    const std::uint32_t* src = row_at(j);
    for (std::size_t x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) column_sums_[4 * x + c] += channel(src[x], c);
  }
  for (std::int64_t y = 0; y <= last; ++y) {
    std::uint32_t* out = img.data() + static_cast<std::size_t>(y) * w;
    const std::uint32_t* add = row_at(y + ib + 1);
    const std::uint32_t* sub = row_at(y - ib);
    for (std::size_t x = 0; x < w; ++x) {
      std::uint32_t* sum = &column_sums_[4 * x];
      std::uint32_t px = 0;
      for (int c = 0; c < 4; ++c) {
        px |= div(sum[c] + static_cast<std::uint32_t>(b)) << (8 * c);
        sum[c] = sum[c] + channel(add[x], c) - channel(sub[x], c);
      }
      out[x] = px;
    }
  }
}

#if defined(__SSE2__)
namespace {

// The row with its edge pixels repeated b times to the left and b + 1 to the right, so the
// window never needs clamping.
void pad_row(const std::uint32_t* row, std::size_t w, std::size_t b, std::uint32_t* padded) {
  std::fill(padded, padded + b, row[0]);
  std::copy(row, row + w, padded + b);
  std::fill(padded + b + w, padded + w + 2 * b + 1, row[w - 1]);
}

void box_row_sse2(std::uint32_t* row, const std::uint32_t* padded, std::size_t w, std::size_t b,
                  const LaneDivider& div) {
  __m128i sum = _mm_setzero_si128();
  for (std::size_t j = 0; j <= 2 * b; ++j) sum = _mm_add_epi32(sum, widen_one(padded[j]));
  for (std::size_t x = 0; x < w; ++x) {
    row[x] = div(sum);
    sum = _mm_sub_epi32(_mm_add_epi32(sum, widen_one(padded[x + 2 * b + 1])), widen_one(padded[x]));
  }
}

}  // namespace

void BoxBlur::box_rows_sse2(std::vector<std::uint32_t>& img, std::size_t w, std::size_t h,
                            std::size_t b) {
  const LaneDivider div(NarrowDivider(static_cast<std::uint32_t>(2 * b + 1)),
                        static_cast<std::uint32_t>(b));
  row_copy_.resize(w + 2 * b + 1);
  for (std::size_t y = 0; y < h; ++y) {
    std::uint32_t* row = img.data() + y * w;
    pad_row(row, w, b, row_copy_.data());
    box_row_sse2(row, row_copy_.data(), w, b, div);
  }
}

void BoxBlur::box_columns_sse2(std::vector<std::uint32_t>& img, std::size_t w, std::size_t h,
                               std::size_t b) {
  const auto last = static_cast<std::int64_t>(h) - 1;
  const LaneDivider div(NarrowDivider(static_cast<std::uint32_t>(2 * b + 1)),
                        static_cast<std::uint32_t>(b));
  const auto ib = static_cast<std::int64_t>(b);
  copy_.assign(img.begin(), img.begin() + static_cast<std::ptrdiff_t>(w * h));
  column_sums_.assign(4 * w, 0);
  auto* sums = reinterpret_cast<__m128i*>(column_sums_.data());
  auto row_at = [&](std::int64_t y) {
    return copy_.data() + static_cast<std::size_t>(std::clamp<std::int64_t>(y, 0, last)) * w;
  };
  for (std::int64_t j = -ib; j <= ib; ++j) {
    const std::uint32_t* src = row_at(j);
    for (std::size_t x = 0; x < w; ++x) {
      _mm_storeu_si128(sums + x, _mm_add_epi32(_mm_loadu_si128(sums + x), widen_one(src[x])));
    }
  }
  for (std::int64_t y = 0; y <= last; ++y) {
    std::uint32_t* out = img.data() + static_cast<std::size_t>(y) * w;
    const std::uint32_t* add = row_at(y + ib + 1);
    const std::uint32_t* sub = row_at(y - ib);
    for (std::size_t x = 0; x < w; ++x) {
      __m128i sum = _mm_loadu_si128(sums + x);
      out[x] = div(sum);
      sum = _mm_sub_epi32(_mm_add_epi32(sum, widen_one(add[x])), widen_one(sub[x]));
      _mm_storeu_si128(sums + x, sum);
    }
  }
}
#endif

#if defined(TOVU_AVX2)
namespace {

// Two neighbouring pixels' channels as eight 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i widen_two(const std::uint32_t* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// NarrowDivider over two pixels' channels at once; each pixel is written where it belongs.
struct PairDivider {
  __m256i multiplier;
  __m128i shift;
  __m256i bias;

  __attribute__((target("avx2"))) explicit PairDivider(std::size_t b) {
    const NarrowDivider narrow(static_cast<std::uint32_t>(2 * b + 1));
    multiplier = _mm256_set1_epi32(static_cast<int>(narrow.multiplier));
    shift = _mm_cvtsi32_si128(narrow.shift);
    bias = _mm256_set1_epi32(static_cast<int>(b));
  }
  __attribute__((target("avx2"))) void operator()(__m256i sum, std::uint32_t* first,
                                                  std::uint32_t* second) const {
    const __m256i n = _mm256_add_epi32(sum, bias);
    const __m256i even = _mm256_srl_epi64(_mm256_mul_epu32(n, multiplier), shift);
    const __m256i odd =
        _mm256_srl_epi64(_mm256_mul_epu32(_mm256_srli_epi64(n, 32), multiplier), shift);
    __m256i q = _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
    // Packing stays within each half: each pixel's bytes land at the start of its half.
    q = _mm256_packus_epi16(_mm256_packs_epi32(q, q), _mm256_setzero_si256());
    *first = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(q)));
    *second = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(q, 1)));
  }
};

// The column pass of box_columns_sse2 with two neighbouring pixels per register.
__attribute__((target("avx2"))) void columns_avx2(std::uint32_t* img, const std::uint32_t* copy,
                                                  std::uint32_t* column_sums, std::size_t w,
                                                  std::size_t h, std::size_t b) {
  const NarrowDivider narrow(static_cast<std::uint32_t>(2 * b + 1));
  const PairDivider div(b);
  auto* sums = reinterpret_cast<__m256i*>(column_sums);
  const auto last = static_cast<std::int64_t>(h) - 1;
  const auto ib = static_cast<std::int64_t>(b);
  auto row_at = [&](std::int64_t y) {
    return copy + static_cast<std::size_t>(std::clamp<std::int64_t>(y, 0, last)) * w;
  };
  const std::size_t pairs = w / 2;
  for (std::int64_t j = -ib; j <= ib; ++j) {
    const std::uint32_t* src = row_at(j);
    for (std::size_t x = 0; x < pairs; ++x) {
      _mm256_storeu_si256(sums + x,
                          _mm256_add_epi32(_mm256_loadu_si256(sums + x), widen_two(src + 2 * x)));
    }
  }
  // An odd last column, one pixel per 128-bit register as in the SSE2 pass.
  const bool odd_column = w % 2 == 1;
  const LaneDivider lane_div(narrow, static_cast<std::uint32_t>(b));
  auto* last_sum = reinterpret_cast<__m128i*>(column_sums + 4 * (w - 1));
  if (odd_column) {
    for (std::int64_t j = -ib; j <= ib; ++j) {
      _mm_storeu_si128(last_sum,
                       _mm_add_epi32(_mm_loadu_si128(last_sum), widen_one(row_at(j)[w - 1])));
    }
  }
  for (std::int64_t y = 0; y <= last; ++y) {
    std::uint32_t* out = img + static_cast<std::size_t>(y) * w;
    const std::uint32_t* add = row_at(y + ib + 1);
    const std::uint32_t* sub = row_at(y - ib);
    for (std::size_t x = 0; x < pairs; ++x) {
      __m256i sum = _mm256_loadu_si256(sums + x);
      div(sum, out + 2 * x, out + 2 * x + 1);
      sum = _mm256_sub_epi32(_mm256_add_epi32(sum, widen_two(add + 2 * x)), widen_two(sub + 2 * x));
      _mm256_storeu_si256(sums + x, sum);
    }
    if (odd_column) {
      __m128i sum = _mm_loadu_si128(last_sum);
      out[w - 1] = lane_div(sum);
      sum = _mm_sub_epi32(_mm_add_epi32(sum, widen_one(add[w - 1])), widen_one(sub[w - 1]));
      _mm_storeu_si128(last_sum, sum);
    }
  }
}

// Two rows at once, one per half of the register: the running sums stay serial along a row,
// so pairing rows is what doubles the work per instruction.
__attribute__((target("avx2"))) void row_pair_avx2(std::uint32_t* top, std::uint32_t* bottom,
                                                   const std::uint32_t* pad_top,
                                                   const std::uint32_t* pad_bottom, std::size_t w,
                                                   std::size_t b) {
  const PairDivider div(b);
  auto at = [&](std::size_t i) {
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(pad_top[i])),
                              _mm_cvtsi32_si128(static_cast<int>(pad_bottom[i])));
  };
  __m256i sum = _mm256_setzero_si256();
  for (std::size_t j = 0; j <= 2 * b; ++j) sum = _mm256_add_epi32(sum, _mm256_cvtepu8_epi32(at(j)));
  for (std::size_t x = 0; x < w; ++x) {
    div(sum, top + x, bottom + x);
    sum = _mm256_sub_epi32(_mm256_add_epi32(sum, _mm256_cvtepu8_epi32(at(x + 2 * b + 1))),
                           _mm256_cvtepu8_epi32(at(x)));
  }
}

// Row `y`, clamped into [0, last], of an image `w` pixels wide.
inline const std::uint32_t* clamped_row(const std::uint32_t* img, std::int64_t y, std::int64_t last,
                                        std::size_t w) {
  return img + static_cast<std::size_t>(std::clamp<std::int64_t>(y, 0, last)) * w;
}

// Four neighbouring pixels' channels as sixteen 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i widen_four(const std::uint32_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The column pass over the N × 4 columns from x, their sums held in registers all the way
// down: a box of at most 255 rows of 8-bit channels sums below 2^16.
template <int N>
__attribute__((target("avx2"))) void column_strip16(std::uint32_t* out, const std::uint32_t* in,
                                                    std::size_t w, std::size_t h, std::size_t b,
                                                    std::size_t x, const Divider16& div) {
  const __m256i multiplier = _mm256_set1_epi16(static_cast<short>(div.multiplier));
  const __m128i shift = _mm_cvtsi32_si128(div.shift);
  const __m256i bias = _mm256_set1_epi16(static_cast<short>(b));
  const auto last = static_cast<std::int64_t>(h) - 1;
  const auto ib = static_cast<std::int64_t>(b);
  __m256i sum[N];
  for (int q = 0; q < N; ++q) sum[q] = _mm256_setzero_si256();
  for (std::int64_t j = -ib; j <= ib; ++j) {
    const std::uint32_t* row = clamped_row(in, j, last, w) + x;
    for (int q = 0; q < N; ++q) sum[q] = _mm256_add_epi16(sum[q], widen_four(row + 4 * q));
  }
  for (std::int64_t y = 0; y <= last; ++y) {
    std::uint32_t* o = out + static_cast<std::size_t>(y) * w + x;
    // Only the row added can run past the bottom, only the one taken away past the top.
    const std::uint32_t* add = in + static_cast<std::size_t>(std::min(y + ib + 1, last)) * w + x;
    const std::uint32_t* sub =
        in + static_cast<std::size_t>(std::max<std::int64_t>(y - ib, 0)) * w + x;
    for (int q = 0; q < N; ++q) {
      __m256i n =
          _mm256_srl_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(sum[q], bias), multiplier), shift);
      // Each half packs to its four pixels in its low eight bytes; the two are joined.
      n = _mm256_permute4x64_epi64(_mm256_packus_epi16(n, n), 0x08);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4 * q), _mm256_castsi256_si128(n));
      sum[q] = _mm256_sub_epi16(_mm256_add_epi16(sum[q], widen_four(add + 4 * q)),
                                widen_four(sub + 4 * q));
    }
  }
}

// The column pass from `in` into `out`, both `w` × `h`.
__attribute__((target("avx2"))) void columns16_avx2(std::uint32_t* out, const std::uint32_t* in,
                                                    std::size_t w, std::size_t h, std::size_t b,
                                                    const Divider16& div) {
  std::size_t x = 0;
  for (; x + 32 <= w; x += 32) column_strip16<8>(out, in, w, h, b, x, div);
  for (; x + 16 <= w; x += 16) column_strip16<4>(out, in, w, h, b, x, div);
  for (; x + 4 <= w; x += 4) column_strip16<1>(out, in, w, h, b, x, div);
  const auto last = static_cast<std::int64_t>(h) - 1;
  const auto ib = static_cast<std::int64_t>(b);
  // The last columns short of four, a channel at a time.
  for (; x < w; ++x) {
    std::uint32_t sum[4] = {0, 0, 0, 0};
    for (std::int64_t j = -ib; j <= ib; ++j) {
      const std::uint32_t px = clamped_row(in, j, last, w)[x];
      for (int c = 0; c < 4; ++c) sum[c] += channel(px, c);
    }
    for (std::int64_t y = 0; y <= last; ++y) {
      std::uint32_t px = 0;
      for (int c = 0; c < 4; ++c) px |= div(sum[c] + static_cast<std::uint32_t>(b)) << (8 * c);
      out[static_cast<std::size_t>(y) * w + x] = px;
      const std::uint32_t add = clamped_row(in, y + ib + 1, last, w)[x];
      const std::uint32_t sub = clamped_row(in, y - ib, last, w)[x];
      for (int c = 0; c < 4; ++c) sum[c] = sum[c] + channel(add, c) - channel(sub, c);
    }
  }
}

// `in` (`w` × `h`) turned: row x of `out` (`h` × `w`) is column x of `in`. Blocks of four by
// four pixels go through registers.
void turn(const std::uint32_t* in, std::size_t w, std::size_t h, std::uint32_t* out) {
  std::size_t y = 0;
  for (; y + 4 <= h; y += 4) {
    const std::uint32_t* r = in + y * w;
    std::size_t x = 0;
    for (; x + 4 <= w; x += 4) {
      const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x));
      const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + w + x));
      const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 2 * w + x));
      const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 3 * w + x));
      const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
      const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
      std::uint32_t* o = out + x * h + y;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi64(t0, t1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + h), _mm_unpackhi_epi64(t0, t1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * h), _mm_unpacklo_epi64(t2, t3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 3 * h), _mm_unpackhi_epi64(t2, t3));
    }
    for (; x < w; ++x) {
      for (std::size_t j = 0; j < 4; ++j) out[x * h + y + j] = r[j * w + x];
    }
  }
  for (; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) out[x * h + y] = in[y * w + x];
  }
}

}  // namespace
#endif

bool BoxBlur::box_rows_avx2(std::vector<std::uint32_t>& img, std::size_t w, std::size_t h,
                            std::size_t b) {
#if defined(TOVU_AVX2)
  const std::size_t padded = w + 2 * b + 1;
  row_copy_.resize(2 * padded);
  std::size_t y = 0;
  for (; y + 2 <= h; y += 2) {
    std::uint32_t* top = img.data() + y * w;
    pad_row(top, w, b, row_copy_.data());
    pad_row(top + w, w, b, row_copy_.data() + padded);
    row_pair_avx2(top, top + w, row_copy_.data(), row_copy_.data() + padded, w, b);
  }
  if (y < h) {
    const LaneDivider div(NarrowDivider(static_cast<std::uint32_t>(2 * b + 1)),
                          static_cast<std::uint32_t>(b));
    pad_row(img.data() + y * w, w, b, row_copy_.data());
    box_row_sse2(img.data() + y * w, row_copy_.data(), w, b, div);
  }
  return true;
#else
  (void)img, (void)w, (void)h, (void)b;
  return false;
#endif
}

bool BoxBlur::box_columns_avx2(std::vector<std::uint32_t>& img, std::size_t w, std::size_t h,
                               std::size_t b) {
#if defined(TOVU_AVX2)
  // An odd last column goes through the SSE2 pass afterwards from the same copy.
  copy_.assign(img.begin(), img.begin() + static_cast<std::ptrdiff_t>(w * h));
  column_sums_.assign(4 * w, 0);
  columns_avx2(img.data(), copy_.data(), column_sums_.data(), w, h, b);
  return true;
#else
  (void)img, (void)w, (void)h, (void)b;
  return false;
#endif
}

bool BoxBlur::box_pass16_avx2(std::vector<std::uint32_t>& img, std::size_t w, std::size_t h,
                              std::size_t b) {
#if defined(TOVU_AVX2)
  const std::size_t d = 2 * b + 1;
  if (d > 255) return false;
  std::optional<Divider16>& found = dividers16_[b];
  if (!found) found = Divider16::find(static_cast<std::uint32_t>(d));
  if (!found->exact) return false;
  // The rows: turned, passed as columns, turned back.
  turned_.resize(w * h);
  turned_out_.resize(w * h);
  copy_.resize(w * h);
  turn(img.data(), w, h, turned_.data());
  columns16_avx2(turned_out_.data(), turned_.data(), h, w, b, *found);
  // Turned back into the copy the columns read, which writes every pixel of `img` from it.
  turn(turned_out_.data(), h, w, copy_.data());
  columns16_avx2(img.data(), copy_.data(), w, h, b, *found);
  return true;
#else
  (void)img, (void)w, (void)h, (void)b;
  return false;
#endif
}

}  // namespace tovu_gfx::raster
