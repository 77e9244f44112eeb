#pragma once

// Four premultiplied pixels per SSE2 register, for the row blenders' vector routes. Private to
// the raster folder.
#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace tovu_gfx::raster {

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
  // Whether the four coverage bytes at k are all 0.
  static bool none(const std::uint8_t* k) {
    std::uint32_t word;
    std::memcpy(&word, k, 4);
    return word == 0;
  }
  // (t + (t >> 8)) >> 8 with t = x + 128 is (t · 257) >> 16: the fraction of t / 256 that the
  // first form drops cannot carry the sum past a multiple of 256.
  static __m128i div255(__m128i x) {
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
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

}  // namespace tovu_gfx::raster
#endif
