#include "tovu_gfx/raster/blend.h"

#include <algorithm>
#include <cstring>

#include "tovu_gfx/raster/blend_mode_math.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovu_gfx::raster {

namespace {

// Rows shorter than this are not worth splitting into runs.
constexpr std::size_t SPLIT_MIN = 16;

std::uint32_t alpha(std::uint32_t p) {
  return p >> 24;
}

// Calls run(start, end, full) for each run of full and partial coverage.
template <class Run>
void for_each_run(std::span<const std::uint8_t> coverage, Run&& run) {
  std::size_t n = coverage.size();
  if (n < SPLIT_MIN) {
    run(std::size_t{0}, n, false);
    return;
  }
  std::size_t i = 0;
  while (i < n) {
    bool full = coverage[i] == 255;
    std::size_t end = i + run_length(coverage.subspan(i), full);
    run(i, end, full);
    i = end;
  }
}

std::uint32_t replace_pixel(std::uint32_t d, std::uint32_t s, std::uint32_t k) {
  if (k == 0) return d;
  if (k == 255) return s;
  return saturating_add(scale_pixel(s, k), scale_pixel(d, 255 - k));
}

#if defined(__SSE2__)
// Four pixels at a time, channels widened to 16 bits; the same rounded division by 255.
struct Quad {
  static __m128i load(const std::uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static void store(std::uint32_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }
  // Four coverage bytes as one 32-bit lane each.
  static __m128i coverage(const std::uint8_t* k) {
    std::uint32_t word;
    std::memcpy(&word, k, 4);
    __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), zero),
                              zero);
  }
  static __m128i div255(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
  }
  // Every byte of pixel i scaled by factor lane i (0..255).
  static __m128i scale(__m128i px, __m128i factor) {
    __m128i zero = _mm_setzero_si128();
    __m128i f = _mm_or_si128(factor, _mm_slli_epi32(factor, 16));
    __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), _mm_unpacklo_epi32(f, f));
    __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), _mm_unpackhi_epi32(f, f));
    return _mm_packus_epi16(div255(lo), div255(hi));
  }
  static __m128i alpha(__m128i px) { return _mm_srli_epi32(px, 24); }
  static __m128i over(__m128i d, __m128i s) {
    return _mm_adds_epu8(s, scale(d, _mm_sub_epi32(_mm_set1_epi32(255), alpha(s))));
  }
  // Lanes where the source draws nothing (alpha 0 or coverage 0) keep the target.
  static __m128i keep_where(__m128i d, __m128i r, __m128i s, __m128i k) {
    __m128i zero = _mm_setzero_si128();
    __m128i skip = _mm_or_si128(_mm_cmpeq_epi32(alpha(s), zero), _mm_cmpeq_epi32(k, zero));
    return _mm_or_si128(_mm_and_si128(skip, d), _mm_andnot_si128(skip, r));
  }
};
#endif

}  // namespace

std::size_t run_length(std::span<const std::uint8_t> coverage, bool full) {
  const std::uint8_t* p = coverage.data();
  std::size_t n = coverage.size();
  std::size_t i = 0;
  // 32 bytes per step: a block continues the run when every byte agrees with `full`.
  for (; i + 32 <= n; i += 32) {
    unsigned agree = 0;
    for (std::size_t j = 0; j < 32; ++j) agree += (p[i + j] == 255) == full;
    if (agree != 32) break;
  }
  while (i < n && (p[i] == 255) == full) ++i;
  return i;
}

std::uint32_t blend_pixel(std::uint32_t dst, std::uint32_t src, std::uint8_t coverage,
                          BlendMode mode) {
  if (coverage == 0 || alpha(src) == 0) return dst;
  std::uint32_t s = coverage < 255 ? scale_pixel(src, coverage) : src;
  switch (mode) {
    case BlendMode::SrcOver:
      return alpha(s) == 255 ? s : source_over(dst, s);
    case BlendMode::Plus:
      return saturating_add(dst, s);
    default:
      return alpha(s) == 0 ? dst : blend_separable(mode, dst, s);
  }
}

void blend_row_solid(std::span<std::uint32_t> dst, std::uint32_t src,
                     std::span<const std::uint8_t> coverage, BlendMode mode) {
  if (alpha(src) == 0) return;
  std::uint32_t* d = dst.data();
  const std::uint8_t* k = coverage.data();
  if (mode == BlendMode::SrcOver) {
    const std::uint32_t inverse = 255 - alpha(src);
    for_each_run(coverage, [&](std::size_t start, std::size_t end, bool full) {
      if (full && inverse == 0) {
        std::fill(d + start, d + end, src);
      } else if (full) {
        std::size_t i = start;
#if defined(__SSE2__)
        const __m128i s4 = _mm_set1_epi32(static_cast<int>(src));
        const __m128i inv4 = _mm_set1_epi32(static_cast<int>(inverse));
        for (; i + 4 <= end; i += 4) {
          Quad::store(d + i, _mm_adds_epu8(s4, Quad::scale(Quad::load(d + i), inv4)));
        }
#endif
        for (; i < end; ++i) d[i] = saturating_add(src, scale_pixel(d[i], inverse));
      } else {
        std::size_t i = start;
#if defined(__SSE2__)
        const __m128i s4 = _mm_set1_epi32(static_cast<int>(src));
        for (; i + 4 <= end; i += 4) {
          __m128i s = Quad::scale(s4, Quad::coverage(k + i));
          Quad::store(d + i, Quad::over(Quad::load(d + i), s));
        }
#endif
        for (; i < end; ++i) {
          if (k[i] == 0) continue;
          d[i] = source_over(d[i], scale_pixel(src, k[i]));
        }
      }
    });
    return;
  }
  if (mode == BlendMode::Plus) {
    for_each_run(coverage, [&](std::size_t start, std::size_t end, bool full) {
      std::size_t i = start;
#if defined(__SSE2__)
      const __m128i s4 = _mm_set1_epi32(static_cast<int>(src));
      for (; i + 4 <= end; i += 4) {
        __m128i s = full ? s4 : Quad::scale(s4, Quad::coverage(k + i));
        Quad::store(d + i, _mm_adds_epu8(Quad::load(d + i), s));
      }
#endif
      for (; i < end; ++i) d[i] = saturating_add(d[i], full ? src : scale_pixel(src, k[i]));
    });
    return;
  }
  std::size_t n = std::min(coverage.size(), dst.size());
  blend_separable_row(mode, d, &src, true, k, n);
}

void blend_row(std::span<std::uint32_t> dst, std::span<const std::uint32_t> src,
               std::span<const std::uint8_t> coverage, BlendMode mode) {
  std::uint32_t* d = dst.data();
  const std::uint32_t* s = src.data();
  const std::uint8_t* k = coverage.data();
  if (mode == BlendMode::SrcOver) {
    for_each_run(coverage, [&](std::size_t start, std::size_t end, bool full) {
      if (full) {
        // An opaque source run is a copy; the first translucent pixel ends the check.
        std::size_t j = start;
        while (j < end && alpha(s[j]) == 255) ++j;
        if (j == end) {
          std::memcpy(d + start, s + start, (end - start) * sizeof(std::uint32_t));
          return;
        }
      }
      std::size_t i = start;
#if defined(__SSE2__)
      if (full) {
        const __m128i any = _mm_set1_epi32(1);
        for (; i + 4 <= end; i += 4) {
          __m128i dv = Quad::load(d + i), sv = Quad::load(s + i);
          Quad::store(d + i, Quad::keep_where(dv, Quad::over(dv, sv), sv, any));
        }
      } else {
        for (; i + 4 <= end; i += 4) {
          __m128i dv = Quad::load(d + i), sv = Quad::load(s + i), kv = Quad::coverage(k + i);
          __m128i r = Quad::over(dv, Quad::scale(sv, kv));
          Quad::store(d + i, Quad::keep_where(dv, r, sv, kv));
        }
      }
#endif
      for (; i < end; ++i) {
        if (alpha(s[i]) == 0 || k[i] == 0) continue;
        d[i] = source_over(d[i], k[i] == 255 ? s[i] : scale_pixel(s[i], k[i]));
      }
    });
    return;
  }
  std::size_t n = std::min({coverage.size(), src.size(), dst.size()});
  if (mode == BlendMode::Plus) {
    // Fully covered runs add the source as it is: no scaling by 255.
    for_each_run(coverage.first(n), [&](std::size_t start, std::size_t end, bool full) {
      std::size_t i = start;
#if defined(__SSE2__)
      const __m128i any = _mm_set1_epi32(1);
      for (; i + 4 <= end; i += 4) {
        __m128i dv = Quad::load(d + i), sv = Quad::load(s + i);
        __m128i r = _mm_adds_epu8(dv, full ? sv : Quad::scale(sv, Quad::coverage(k + i)));
        Quad::store(d + i, Quad::keep_where(dv, r, sv, any));
      }
#endif
      for (; i < end; ++i) {
        if (alpha(s[i]) == 0) continue;
        d[i] = saturating_add(d[i], k[i] == 255 ? s[i] : scale_pixel(s[i], k[i]));
      }
    });
    return;
  }
  blend_separable_row(mode, d, s, false, k, n);
}

void replace_row_solid(std::span<std::uint32_t> dst, std::uint32_t src,
                       std::span<const std::uint8_t> coverage) {
  std::size_t n = std::min(coverage.size(), dst.size());
  for (std::size_t i = 0; i < n; ++i) dst[i] = replace_pixel(dst[i], src, coverage[i]);
}

void replace_row(std::span<std::uint32_t> dst, std::span<const std::uint32_t> src,
                 std::span<const std::uint8_t> coverage) {
  std::size_t n = std::min({coverage.size(), src.size(), dst.size()});
  for (std::size_t i = 0; i < n; ++i) dst[i] = replace_pixel(dst[i], src[i], coverage[i]);
}

}  // namespace tovu_gfx::raster
