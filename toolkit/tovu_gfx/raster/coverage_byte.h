#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovu_gfx::raster {

// An area fraction as a byte, rounding half up with saturation: 0.5 gives 128 (127.5 up),
// negative and NaN give 0.
template <class F>
inline std::uint8_t coverage_byte(F v) {
  F scaled = v * F(255);
  if (!(scaled > 0)) return 0;
  F t = std::trunc(scaled);
  unsigned q = t >= F(255) ? 255u : static_cast<unsigned>(t);
  if (scaled - F(q) >= F(0.5)) ++q;
  return static_cast<std::uint8_t>(std::min(q, 255u));
}

// coverage_byte of min(|a|, 1), the non-zero rule's coverage of a winding area, without a
// branch: at a shape's edges the saturation and the sign of the sum change from cell to cell
// and mispredicted. Clamping the scaled value gives the same bytes (NaN gives 0 likewise).
inline std::uint8_t nonzero_coverage_byte(float a) {
  // Half up as s + 0.5 truncated: from 0.5 on the sum is exact or its rounding stays on the
  // same side of every whole number. Just below 0.5 it can round up to 1, so s is taken as 0
  // there.
#if defined(__SSE2__)
  // minss and the mask spelled out: from the plain ternaries the compiler makes branches
  // again. minss gives its second operand, the NaN, when one is NaN, and the compare is false
  // for NaN: it gives 0 as the ternaries do.
  const __m128 half = _mm_set_ss(0.5f);
  __m128 s = _mm_min_ss(_mm_set_ss(255.0f), _mm_set_ss(std::fabs(a) * 255.0f));
  s = _mm_and_ps(_mm_cmpge_ss(s, half), s);
  return static_cast<std::uint8_t>(_mm_cvttss_si32(_mm_add_ss(s, half)));
#else
  float s = std::fabs(a) * 255.0f;
  s = 0.0f < s ? s : 0.0f;
  s = s < 255.0f ? s : 255.0f;
  s = s >= 0.5f ? s : 0.0f;
  return static_cast<std::uint8_t>(static_cast<std::int32_t>(s + 0.5f));
#endif
}

// coverage_byte of winding_coverage(a, even-odd) (in rasterizer.h: a triangle wave of period
// 2) without a branch, with its operations in their order; the byte rounds half up as
// nonzero_coverage_byte's does.
inline std::uint8_t even_odd_coverage_byte(float a) {
  float r = a - 2 * std::trunc(a * 0.5f);
#if defined(__SSE2__)
  const __m128 two = _mm_set_ss(2.0f);
  __m128 v = _mm_set_ss(r);
  const __m128 below = _mm_cmplt_ss(v, _mm_setzero_ps());
  v = _mm_or_ps(_mm_and_ps(below, _mm_add_ss(v, two)), _mm_andnot_ps(below, v));
  const __m128 above = _mm_cmpgt_ss(v, _mm_set_ss(1.0f));
  v = _mm_or_ps(_mm_and_ps(above, _mm_sub_ss(two, v)), _mm_andnot_ps(above, v));
  // v is in [0, 1] or NaN: minss keeps the NaN, the compare drops it.
  const __m128 half = _mm_set_ss(0.5f);
  __m128 s = _mm_min_ss(_mm_set_ss(255.0f), _mm_mul_ss(v, _mm_set_ss(255.0f)));
  s = _mm_and_ps(_mm_cmpge_ss(s, half), s);
  return static_cast<std::uint8_t>(_mm_cvttss_si32(_mm_add_ss(s, half)));
#else
  if (r < 0) r += 2;
  return coverage_byte(r > 1 ? 2 - r : r);
#endif
}

// The exact rounded a·b/255 of two coverage bytes.
constexpr std::uint8_t mul_coverage(std::uint8_t a, std::uint8_t b) {
  unsigned t = unsigned{a} * b + 128;
  return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

}  // namespace tovu_gfx::raster
