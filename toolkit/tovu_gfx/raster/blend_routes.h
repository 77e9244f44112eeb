#pragma once

#include <cstdint>
#include <cstring>

#include "tovu_gfx/raster/pixel_quad.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define TOVU_AVX2 1
#endif

// blend.cpp's vector routes, eight pixels a step with AVX2 and four with SSE2, each the same
// arithmetic as the plain route lane for lane. Included by blend.cpp alone, in an unnamed
// namespace, so that they inline there as before; the region logic stays in blend.cpp.
namespace tovu_gfx::raster {
namespace {

#if defined(TOVU_AVX2)
// Eight pixels at a time; the same arithmetic as Quad, lane for lane. Each loop takes the
// index it starts from and returns where it stopped, leaving the tail to the narrower routes.
#define AVX2_FN __attribute__((target("avx2"))) inline
namespace oct {

AVX2_FN __m256i load(const std::uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
AVX2_FN void store(std::uint32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
AVX2_FN __m256i coverage(const std::uint8_t* k) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(k)));
}
// Whether the eight coverage bytes at k are all 0: such pixels keep the target in every route.
inline bool none(const std::uint8_t* k) {
  std::uint64_t word;
  std::memcpy(&word, k, 8);
  return word == 0;
}
AVX2_FN bool none32(const std::uint8_t* k) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k));
  return _mm256_testz_si256(v, v) != 0;
}
// How many of the first n bytes from p agree with `full` (all 255, or none 255), counted in
// steps of 64; the caller finishes the count.
AVX2_FN std::size_t agreeing_blocks(const std::uint8_t* p, std::size_t n, bool full) {
  const __m256i ones = _mm256_set1_epi8(static_cast<char>(0xFF));
  const int agree = full ? -1 : 0;
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, ones)) != agree ||
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(b, ones)) != agree) {
      break;
    }
  }
  return i;
}
// As Quad::div255: one high multiply instead of two shifts and an add.
AVX2_FN __m256i div255(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}
AVX2_FN __m256i scale(__m256i px, __m256i factor) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i f = _mm256_or_si256(factor, _mm256_slli_epi32(factor, 16));
  __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(px, zero), _mm256_unpacklo_epi32(f, f));
  __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(px, zero), _mm256_unpackhi_epi32(f, f));
  return _mm256_packus_epi16(div255(lo), div255(hi));
}
// scale with the factors already in the 16-bit lanes of the unpacked pixels: `lo` for the
// pixels the low unpack takes (0, 1 and 4, 5), `hi` for the others.
AVX2_FN __m256i scale16(__m256i px, __m256i lo, __m256i hi) {
  const __m256i zero = _mm256_setzero_si256();
  lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(px, zero), lo);
  hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(px, zero), hi);
  return _mm256_packus_epi16(div255(lo), div255(hi));
}
AVX2_FN __m256i alpha(__m256i px) {
  return _mm256_srli_epi32(px, 24);
}
// Byte shuffle indices putting byte b of a 128-bit half in four 16-bit lanes, 0 above it.
constexpr long long lanes_of_byte(unsigned b) {
  return static_cast<long long>(0xFF00FF00FF00FF00ull | b * 0x0001000100010001ull);
}
// Each pixel's alpha byte moved into the four 16-bit lanes scale16 multiplies that pixel by:
// one byte shuffle per half instead of shifts and unpacks.
AVX2_FN __m256i alpha16_lo(__m256i px) {
  return _mm256_shuffle_epi8(px, _mm256_setr_epi64x(lanes_of_byte(3), lanes_of_byte(7),
                                                    lanes_of_byte(3), lanes_of_byte(7)));
}
AVX2_FN __m256i alpha16_hi(__m256i px) {
  return _mm256_shuffle_epi8(px, _mm256_setr_epi64x(lanes_of_byte(11), lanes_of_byte(15),
                                                    lanes_of_byte(11), lanes_of_byte(15)));
}
AVX2_FN __m256i over(__m256i d, __m256i s) {
  // 255 - a is a ^ 255 for a byte.
  const __m256i all = _mm256_set1_epi16(255);
  return _mm256_adds_epu8(
      s, scale16(d, _mm256_xor_si256(alpha16_lo(s), all), _mm256_xor_si256(alpha16_hi(s), all)));
}
// Lanes whose source alpha byte is 0 draw nothing: the source becomes 0 there.
AVX2_FN __m256i drop_transparent(__m256i s) {
  return _mm256_andnot_si256(_mm256_cmpeq_epi32(alpha(s), _mm256_setzero_si256()), s);
}

// SrcOver of one translucent pixel over fully covered pixels.
AVX2_FN std::size_t solid_over_full(std::uint32_t* d, std::uint32_t src, std::uint32_t inverse,
                                    std::size_t i, std::size_t end) {
  const __m256i s8 = _mm256_set1_epi32(static_cast<int>(src));
  const __m256i inv8 = _mm256_set1_epi32(static_cast<int>(inverse));
  for (; i + 8 <= end; i += 8) store(d + i, _mm256_adds_epu8(s8, scale(load(d + i), inv8)));
  return i;
}
// The coverage bytes [i, end) of a row shorter than eight as the low bytes of a word, built in
// a register rather than through a copy in memory.
inline std::uint64_t tail_coverage(const std::uint8_t* k, std::size_t i, std::size_t end) {
  const std::size_t rest = end - i;
  std::uint64_t word = 0;
  for (std::size_t j = rest; j-- > 0;) word = word << 8 | k[i + j];
  return word;
}
AVX2_FN __m256i coverage_of(std::uint64_t word) {
  return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(word)));
}
// The solid source scaled by eight coverages. A source without colour (a shadow, black text)
// scales only its alpha: the colour channels stay 0 either way.
struct SolidSource {
  __m256i s8;
  __m256i a8;
  bool colourless;
};
AVX2_FN SolidSource solid_source(std::uint32_t src) {
  return {_mm256_set1_epi32(static_cast<int>(src)), _mm256_set1_epi32(static_cast<int>(src >> 24)),
          (src & 0x00FFFFFFu) == 0};
}
AVX2_FN __m256i scaled(const SolidSource& s, __m256i cov) {
  if (!s.colourless) return scale(s.s8, cov);
  // alpha × coverage fits the low 16 bits of each lane; the high halves stay 0.
  return _mm256_slli_epi32(div255(_mm256_mullo_epi16(s.a8, cov)), 24);
}
AVX2_FN std::size_t solid_over_partial(std::uint32_t* d, std::uint32_t src, const std::uint8_t* k,
                                       std::size_t i, std::size_t end) {
  const SolidSource s8 = solid_source(src);
  const std::size_t rest = (end - i) % 8;
  // With a tail and eight pixels before `end`, the last whole block is left for the tail step.
  const std::size_t whole_end = rest != 0 && end >= 8 && end - i >= 8 ? end - rest - 8 : end;
  for (; i + 8 <= whole_end; i += 8) {
    if (none(k + i)) {
      // Long stretches without coverage (a shadow's middle) go 32 bytes a step.
      while (i + 40 <= whole_end && none32(k + i + 8)) i += 32;
      continue;
    }
    store(d + i, over(load(d + i), scaled(s8, coverage(k + i))));
  }
  if (rest == 0) return i;
  if (end >= 8) {
    // The tail as the eight pixels ending at `end`: lanes before i get coverage 0, which gives
    // back the loaded pixel exactly. Both blocks are loaded before either is stored, and the
    // whole block is stored last so its lanes win where the two overlap.
    const bool whole = i + 8 <= end;
    const __m256i block = whole ? load(d + i) : _mm256_setzero_si256();
    const __m256i t = load(d + end - 8);
    std::uint64_t word;
    std::memcpy(&word, k + end - 8, 8);
    word = word >> (8 * (8 - rest)) << (8 * (8 - rest));
    const __m256i tail = over(t, scaled(s8, coverage_of(word)));
    const __m256i first = whole ? over(block, scaled(s8, coverage(k + i))) : block;
    store(d + end - 8, tail);
    if (whole) store(d + i, first);
    return end;
  }
  // A row shorter than eight: masked loads and stores; lanes past the end are not written.
  const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(rest)),
                                           _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  int* at = reinterpret_cast<int*>(d + i);
  const __m256i dv = _mm256_maskload_epi32(at, lanes);
  _mm256_maskstore_epi32(at, lanes, over(dv, scaled(s8, coverage_of(tail_coverage(k, i, end)))));
  return end;
}
// Rows of 9 to 12 pixels in pairs: each row's first eight pixels, then both rows' last four
// in one register, the lanes the first eight already hold given coverage 0 (which gives the
// loaded pixel back) and stored first, so the first eight win where they overlap.
AVX2_FN void solid_over_row_pair(std::uint32_t* d, std::size_t d_stride, const SolidSource& s,
                                 const std::uint8_t* k, std::size_t k_stride, std::size_t width) {
  std::uint32_t* d2 = d + d_stride;
  const std::uint8_t* k2 = k + k_stride;
  const std::size_t tail = width - 4, overlap = 12 - width;
  std::uint32_t low, high;
  std::memcpy(&low, k + tail, 4);
  std::memcpy(&high, k2 + tail, 4);
  low = low >> (8 * overlap) << (8 * overlap);
  high = high >> (8 * overlap) << (8 * overlap);
  const __m256i first = load(d), second = load(d2);
  const __m256i ends = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(d2 + tail),
                                           reinterpret_cast<const __m128i*>(d + tail));
  const __m256i ends_done = over(ends, scaled(s, coverage_of(std::uint64_t{high} << 32 | low)));
  _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(d2 + tail), reinterpret_cast<__m128i*>(d + tail),
                       ends_done);
  store(d, over(first, scaled(s, coverage(k))));
  store(d2, over(second, scaled(s, coverage(k2))));
}
AVX2_FN bool full32(const std::uint8_t* k) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(0xFF)))) ==
         -1;
}
// A SrcOver row of one source in one pass, runs of full and empty coverage found as it goes
// rather than by a scan of their own: blocks without coverage are skipped, fully covered
// ones take the source (or the source over the target), the rest blend. The tail shorter
// than eight goes to solid_over_partial.
AVX2_FN void over_fully(std::uint32_t* d, const SolidSource& s, bool opaque, __m256i inverse) {
  store(d, opaque ? s.s8 : _mm256_adds_epu8(s.s8, scale(load(d), inverse)));
}
AVX2_FN void solid_over_row(std::uint32_t* d, std::uint32_t src, const std::uint8_t* k,
                            std::size_t n) {
  const SolidSource s = solid_source(src);
  const bool opaque = src >> 24 == 255;
  const __m256i inv8 = _mm256_set1_epi32(static_cast<int>(255 - (src >> 24)));
  std::size_t i = 0;
  while (i + 8 <= n) {
    std::uint64_t word;
    std::memcpy(&word, k + i, 8);
    if (word == 0) {
      i += 8;
      while (i + 32 <= n && none32(k + i)) i += 32;
    } else if (word == ~std::uint64_t{0}) {
      over_fully(d + i, s, opaque, inv8);
      i += 8;
      for (; i + 32 <= n && full32(k + i); i += 32) {
        for (std::size_t j = 0; j < 32; j += 8) over_fully(d + i + j, s, opaque, inv8);
      }
    } else {
      store(d + i, over(load(d + i), scaled(s, coverage(k + i))));
      i += 8;
    }
  }
  if (i < n) solid_over_partial(d, src, k, i, n);
}
AVX2_FN void solid_over_block(std::uint32_t* d, std::size_t d_stride, std::uint32_t src,
                              const std::uint8_t* k, std::size_t k_stride, std::size_t width,
                              std::size_t height) {
  std::size_t r = 0;
  if (width >= 9 && width <= 12) {
    const SolidSource s = solid_source(src);
    for (; r + 2 <= height; r += 2, d += 2 * d_stride, k += 2 * k_stride) {
      solid_over_row_pair(d, d_stride, s, k, k_stride, width);
    }
  } else if (width >= 13 && width <= 16) {
    // Each row as its first eight pixels and its last eight, as solid_over_partial ends a row:
    // the lanes of the last eight the first eight hold get coverage 0, and the first eight
    // are stored last.
    const SolidSource s = solid_source(src);
    const std::size_t held = 8 * (16 - width);
    for (; r < height; ++r, d += d_stride, k += k_stride) {
      std::uint64_t word;
      std::memcpy(&word, k + width - 8, 8);
      word = word >> held << held;
      const __m256i first = load(d);
      store(d + width - 8, over(load(d + width - 8), scaled(s, coverage_of(word))));
      store(d, over(first, scaled(s, coverage(k))));
    }
  }
  for (; r < height; ++r, d += d_stride, k += k_stride) {
    solid_over_partial(d, src, k, 0, width);
  }
}
AVX2_FN std::size_t solid_plus(std::uint32_t* d, std::uint32_t src, const std::uint8_t* k,
                               bool full, std::size_t i, std::size_t end) {
  const __m256i s8 = _mm256_set1_epi32(static_cast<int>(src));
  if (full) {
    for (; i + 8 <= end; i += 8) store(d + i, _mm256_adds_epu8(load(d + i), s8));
  } else {
    for (; i + 8 <= end; i += 8) {
      store(d + i, _mm256_adds_epu8(load(d + i), scale(s8, coverage(k + i))));
    }
  }
  return i;
}
AVX2_FN std::size_t row_over(std::uint32_t* d, const std::uint32_t* s, const std::uint8_t* k,
                             bool full, std::size_t i, std::size_t end) {
  if (full) {
    for (; i + 8 <= end; i += 8) {
      __m256i sv = drop_transparent(load(s + i));
      store(d + i, over(load(d + i), sv));
    }
  } else {
    for (; i + 8 <= end; i += 8) {
      if (none(k + i)) continue;
      __m256i sv = drop_transparent(load(s + i));
      store(d + i, over(load(d + i), scale(sv, coverage(k + i))));
    }
  }
  return i;
}
AVX2_FN std::size_t row_plus(std::uint32_t* d, const std::uint32_t* s, const std::uint8_t* k,
                             bool full, std::size_t i, std::size_t end) {
  if (full) {
    // Pixel by pixel up to the target's next 32-byte boundary, then aligned loads and stores.
    if (i + 8 <= end) {
      const std::size_t skew = (reinterpret_cast<std::uintptr_t>(d + i) & 31) / 4;
      if (skew != 0) {
        const std::size_t head = 8 - skew;
        for (std::size_t j = i; j < i + head; ++j) {
          d[j] = (s[j] >> 24) == 0 ? d[j] : saturating_add(d[j], s[j]);
        }
        i += head;
      }
    }
    for (; i + 16 <= end; i += 16) {
      __m256i* a = reinterpret_cast<__m256i*>(d + i);
      _mm256_store_si256(a, _mm256_adds_epu8(_mm256_load_si256(a), drop_transparent(load(s + i))));
      _mm256_store_si256(
          a + 1, _mm256_adds_epu8(_mm256_load_si256(a + 1), drop_transparent(load(s + i + 8))));
    }
    for (; i + 8 <= end; i += 8) {
      store(d + i, _mm256_adds_epu8(load(d + i), drop_transparent(load(s + i))));
    }
  } else {
    for (; i + 8 <= end; i += 8) {
      __m256i sv = scale(drop_transparent(load(s + i)), coverage(k + i));
      store(d + i, _mm256_adds_epu8(load(d + i), sv));
    }
  }
  return i;
}

AVX2_FN std::size_t fill(std::uint32_t* d, std::uint32_t pixel, std::size_t i, std::size_t end) {
  const __m256i v = _mm256_set1_epi32(static_cast<int>(pixel));
  if (end - i < 8) return i;
  // One unaligned store reaches the first 32-byte boundary; every later store is aligned.
  store(d + i, v);
  const auto misalign = (reinterpret_cast<std::uintptr_t>(d + i) & 31) / 4;
  i += misalign == 0 ? 8 : 8 - misalign;
  for (; i + 32 <= end; i += 32) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), v);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 8), v);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 16), v);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 24), v);
  }
  for (; i + 8 <= end; i += 8) store(d + i, v);
  return i;
}
// Pixels where the coverage is 0 keep the target; the sum is exact there too, so no select.
AVX2_FN std::size_t replace(std::uint32_t* d, const std::uint32_t* s, bool solid,
                            const std::uint8_t* k, std::size_t i, std::size_t end) {
  const __m256i all = _mm256_set1_epi32(255);
  for (; i + 8 <= end; i += 8) {
    const __m256i kv = coverage(k + i);
    const __m256i sv = solid ? _mm256_set1_epi32(static_cast<int>(*s)) : load(s + i);
    store(d + i, _mm256_adds_epu8(scale(sv, kv), scale(load(d + i), _mm256_sub_epi32(all, kv))));
  }
  return i;
}

}  // namespace oct
#undef AVX2_FN
#endif

#if defined(__SSE2__)
std::size_t fill_sse2(std::uint32_t* d, std::uint32_t pixel, std::size_t i, std::size_t end) {
  const __m128i v = _mm_set1_epi32(static_cast<int>(pixel));
  for (; i + 4 <= end; i += 4) Quad::store(d + i, v);
  return i;
}
std::size_t replace_sse2(std::uint32_t* d, const std::uint32_t* s, bool solid,
                         const std::uint8_t* k, std::size_t i, std::size_t end) {
  const __m128i all = _mm_set1_epi32(255);
  for (; i + 4 <= end; i += 4) {
    const __m128i kv = Quad::coverage(k + i);
    const __m128i sv = solid ? _mm_set1_epi32(static_cast<int>(*s)) : Quad::load(s + i);
    Quad::store(d + i, _mm_adds_epu8(Quad::scale(sv, kv),
                                     Quad::scale(Quad::load(d + i), _mm_sub_epi32(all, kv))));
  }
  return i;
}
#endif

}  // namespace
}  // namespace tovu_gfx::raster
