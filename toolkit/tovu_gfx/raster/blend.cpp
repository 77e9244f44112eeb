/*
 * Blends, fills and replaces rows of pixels under a coverage row. Blending mostly splits the
 * coverage into fully and partly covered runs, so that full runs skip the scaling. Within a run
 * the AVX2, SSE2 and plain loops share one index: each wider loop hands on the position where it
 * stopped and the plain loop finishes the run. Which of them take part depends on what was
 * compiled in and on vector_route() at run time. Modes other than SrcOver and Plus go to
 * blend_separable_row.
 */
#include "tovu_gfx/raster/blend.h"

#include <algorithm>
#include <cstring>

#include "tovu_gfx/raster/blend_mode_math.h"
#include "tovu_gfx/raster/blend_routes.h"
#include "tovu_gfx/raster/pixel_quad.h"
#include "tovu_gfx/vector_route.h"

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
  // A short row is reported as partial even if its bytes are all 255, so the code for partial runs
  // must give the right result at 255 as well.
  if (n < SPLIT_MIN) {
    run(std::size_t{0}, n, false);
    return;
  }
  std::size_t i = 0;
  while (i < n) {
    bool full = coverage[i] == 255;
    // The run's kind comes from its own first byte, so its length is at least 1 and the loop moves
    // on. Sixteen bytes of 255 followed by four of 0 give (0, 16, true) and (16, 20, false).
    std::size_t end = i + run_length(coverage.subspan(i), full);
    run(i, end, full);
    i = end;
  }
}

// A weighted mix of both pixels: at k 51 a target channel of 100 and a source channel of 200 give
// 80 + 40 = 120. The ends return early, leaving the chosen pixel exact.
std::uint32_t replace_pixel(std::uint32_t d, std::uint32_t s, std::uint32_t k) {
  if (k == 0) return d;
  if (k == 255) return s;
  return saturating_add(scale_pixel(s, k), scale_pixel(d, 255 - k));
}

// How many of the first n pixels from s have alpha 255, four at a time where SSE2 is there.
std::size_t opaque_run(const std::uint32_t* s, std::size_t n) {
  std::size_t j = 0;
#if defined(__SSE2__)
  const __m128i alpha_bytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  // A block with a translucent pixel ends this loop without advancing j; the loop after it finds
  // the exact pixel.
  for (; j + 4 <= n; j += 4) {
    const __m128i a = _mm_and_si128(Quad::load(s + j), alpha_bytes);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha_bytes)) != 0xFFFF) break;
  }
#endif
  while (j < n && alpha(s[j]) == 255) ++j;
  return j;
}

bool use_avx2(VectorRoute route) {
#if defined(TOVU_AVX2)
  return route == VectorRoute::Avx2;
#else
  (void)route;
  return false;
#endif
}

}  // namespace

std::size_t run_length(std::span<const std::uint8_t> coverage, bool full) {
  const std::uint8_t* p = coverage.data();
  std::size_t n = coverage.size();
  std::size_t i = 0;
#if defined(TOVU_AVX2)
  if (use_avx2(vector_route())) i = oct::agreeing_blocks(p, n, full);
#endif
    // 32 bytes per step: a block continues the run when every byte agrees with `full`.
#if defined(__SSE2__)
  const __m128i ones = _mm_set1_epi8(static_cast<char>(0xFF));
  // The mask has one bit for each byte equal to 255. A full run needs all sixteen set, a partial
  // run none, so a mixed block ends either kind and the byte loop finds the place.
  const int agree = full ? 0xFFFF : 0;
  for (; i + 32 <= n; i += 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(a, ones)) != agree ||
        _mm_movemask_epi8(_mm_cmpeq_epi8(b, ones)) != agree) {
      break;
    }
  }
#else
  for (; i + 32 <= n; i += 32) {
    unsigned agree = 0;
    for (std::size_t j = 0; j < 32; ++j) agree += (p[i + j] == 255) == full;
    if (agree != 32) break;
  }
#endif
  while (i < n && (p[i] == 255) == full) ++i;
  return i;
}

std::uint32_t blend_pixel(std::uint32_t dst, std::uint32_t src, std::uint8_t coverage,
                          BlendMode mode) {
  // Leaving early keeps the target bit for bit, also when a pixel of alpha 0 still carries colour
  // bytes.
  if (coverage == 0 || alpha(src) == 0) return dst;
  std::uint32_t s = coverage < 255 ? scale_pixel(src, coverage) : src;
  switch (mode) {
    case BlendMode::SrcOver:
      return alpha(s) == 255 ? s : source_over(dst, s);
    case BlendMode::Plus:
      return saturating_add(dst, s);
    default:
      // Scaling can round a faint source away: alpha 1 at coverage 100 becomes 0, and the target
      // stays.
      return alpha(s) == 0 ? dst : blend_separable(mode, dst, s);
  }
}

void blend_row_solid(std::span<std::uint32_t> dst, std::uint32_t src,
                     std::span<const std::uint8_t> coverage, BlendMode mode) {
  // For SrcOver and Plus the coverage length drives the loops, so dst must be at least as long;
  // the other modes stop at the shorter of the two.
  if (alpha(src) == 0) return;
  std::uint32_t* d = dst.data();
  const std::uint8_t* k = coverage.data();
  [[maybe_unused]] const VectorRoute route = vector_route();
  [[maybe_unused]] const bool avx2 = use_avx2(route);
  [[maybe_unused]] const bool sse2 = route != VectorRoute::Plain;
  if (mode == BlendMode::SrcOver) {
#if defined(TOVU_AVX2)
    // The AVX2 routine takes longer rows whole, without the split. Shorter ones go on below as a
    // single partial run.
    if (avx2 && coverage.size() >= SPLIT_MIN) {
      oct::solid_over_row(d, src, k, coverage.size());
      return;
    }
#endif
    const std::uint32_t inverse = 255 - alpha(src);
    for_each_run(coverage, [&](std::size_t start, std::size_t end, bool full) {
      // An opaque source under full coverage hides the target, so the run is a plain fill.
      if (full && inverse == 0) {
        fill_row(dst.subspan(start, end - start), src);
      } else if (full) {
        // Under full coverage the source and its inverse alpha are the same for the whole run, so
        // only the target is scaled. With source alpha 128 the inverse is 127, and a target byte
        // of 255 keeps 127.
        std::size_t i = start;
#if defined(TOVU_AVX2)
        if (avx2) i = oct::solid_over_full(d, src, inverse, i, end);
#endif
#if defined(__SSE2__)
        const __m128i s4 = _mm_set1_epi32(static_cast<int>(src));
        const __m128i inv4 = _mm_set1_epi32(static_cast<int>(inverse));
        // On the plain route sse2 is false, which leaves the whole run to the scalar loop.
        for (; sse2 && i + 4 <= end; i += 4) {
          Quad::store(d + i, _mm_adds_epu8(s4, Quad::scale(Quad::load(d + i), inv4)));
        }
#endif
        for (; i < end; ++i) d[i] = saturating_add(src, scale_pixel(d[i], inverse));
      } else {
        std::size_t i = start;
#if defined(TOVU_AVX2)
        if (avx2) i = oct::solid_over_partial(d, src, k, i, end);
#endif
#if defined(__SSE2__)
        const __m128i s4 = _mm_set1_epi32(static_cast<int>(src));
        for (; sse2 && i + 4 <= end; i += 4) {
          if (Quad::none(k + i)) continue;
          __m128i s = Quad::scale(s4, Quad::coverage(k + i));
          Quad::store(d + i, Quad::over(Quad::load(d + i), s));
        }
#endif
        for (; i < end; ++i) {
          if (k[i] == 0) continue;
          // Coverage scales the source's alpha as well, so the share the target keeps differs from
          // pixel to pixel and source_over works it out again.
          d[i] = source_over(d[i], scale_pixel(src, k[i]));
        }
      }
    });
    return;
  }
  if (mode == BlendMode::Plus) {
    for_each_run(coverage, [&](std::size_t start, std::size_t end, bool full) {
      std::size_t i = start;
#if defined(TOVU_AVX2)
      if (avx2) i = oct::solid_plus(d, src, k, full, i, end);
#endif
#if defined(__SSE2__)
      const __m128i s4 = _mm_set1_epi32(static_cast<int>(src));
      for (; sse2 && i + 4 <= end; i += 4) {
        __m128i s = full ? s4 : Quad::scale(s4, Quad::coverage(k + i));
        Quad::store(d + i, _mm_adds_epu8(Quad::load(d + i), s));
      }
#endif
      for (; i < end; ++i) d[i] = saturating_add(d[i], full ? src : scale_pixel(src, k[i]));
    });
    return;
  }
  // The source is passed by address with the solid flag set, so the callee reads this one pixel
  // for the whole row.
  std::size_t n = std::min(coverage.size(), dst.size());
  blend_separable_row(mode, d, &src, true, k, n);
}

void blend_block_solid(std::uint32_t* dst, std::size_t dst_stride, std::uint32_t src,
                       const std::uint8_t* coverage, std::size_t coverage_stride, std::size_t width,
                       std::size_t height, BlendMode mode) {
  if (alpha(src) == 0 || width == 0) return;
#if defined(TOVU_AVX2)
  // Rows too short to split into runs are one partial run each: no per-row dispatch.
  if (mode == BlendMode::SrcOver && width < SPLIT_MIN && use_avx2(vector_route())) {
    // The strides are counted in elements, as in the loop below: pixels for dst, bytes for
    // coverage.
    oct::solid_over_block(dst, dst_stride, src, coverage, coverage_stride, width, height);
    return;
  }
#endif
  for (std::size_t r = 0; r < height; ++r) {
    blend_row_solid({dst + r * dst_stride, width}, src, {coverage + r * coverage_stride, width},
                    mode);
  }
}

void blend_row(std::span<std::uint32_t> dst, std::span<const std::uint32_t> src,
               std::span<const std::uint8_t> coverage, BlendMode mode) {
  std::uint32_t* d = dst.data();
  const std::uint32_t* s = src.data();
  const std::uint8_t* k = coverage.data();
  [[maybe_unused]] const VectorRoute route = vector_route();
  [[maybe_unused]] const bool avx2 = use_avx2(route);
  [[maybe_unused]] const bool sse2 = route != VectorRoute::Plain;
  if (mode == BlendMode::SrcOver) {
    for_each_run(coverage, [&](std::size_t start, std::size_t end, bool full) {
      if (full) {
        // An opaque source run is a copy; the first translucent pixel ends the check.
        const std::size_t j = start + opaque_run(s + start, end - start);
        // A run that is opaque only at its start isn't copied in part: the blend below begins
        // again at start.
        if (j == end) {
          std::memcpy(d + start, s + start, (end - start) * sizeof(std::uint32_t));
          return;
        }
      }
      std::size_t i = start;
#if defined(TOVU_AVX2)
      if (avx2) i = oct::row_over(d, s, k, full, i, end);
#endif
#if defined(__SSE2__)
      if (full) {
        // Full runs have no zero coverage, so a constant 1 takes the place of the coverage that
        // the partial loop passes to keep_where.
        const __m128i any = _mm_set1_epi32(1);
        for (; sse2 && i + 4 <= end; i += 4) {
          __m128i dv = Quad::load(d + i), sv = Quad::load(s + i);
          Quad::store(d + i, Quad::keep_where(dv, Quad::over(dv, sv), sv, any));
        }
      } else {
        for (; sse2 && i + 4 <= end; i += 4) {
          if (Quad::none(k + i)) continue;
          __m128i dv = Quad::load(d + i), sv = Quad::load(s + i), kv = Quad::coverage(k + i);
          __m128i r = Quad::over(dv, Quad::scale(sv, kv));
          Quad::store(d + i, Quad::keep_where(dv, r, sv, kv));
        }
      }
#endif
      for (; i < end; ++i) {
        // Without this test, colour bytes in a source pixel of alpha 0 would still be added to the
        // target.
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
#if defined(TOVU_AVX2)
      if (avx2) i = oct::row_plus(d, s, k, full, i, end);
#endif
#if defined(__SSE2__)
      // A constant is enough for partial runs too: zero coverage scales the source to 0 and the
      // sum leaves the target as it was.
      const __m128i any = _mm_set1_epi32(1);
      for (; sse2 && i + 4 <= end; i += 4) {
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

void fill_row(std::span<std::uint32_t> dst, std::uint32_t pixel) {
  std::uint32_t* d = dst.data();
  const std::size_t n = dst.size();
  [[maybe_unused]] const VectorRoute route = vector_route();
  std::size_t i = 0;
#if defined(TOVU_AVX2)
  if (use_avx2(route)) i = oct::fill(d, pixel, i, n);
#endif
#if defined(__SSE2__)
  // The AVX2 fill's end position goes in as the start here, so the order of the two steps matters.
  if (route != VectorRoute::Plain) i = fill_sse2(d, pixel, i, n);
#endif
  std::fill(d + i, d + n, pixel);
}

namespace {

// Both replace routes: a solid source reads *s for every pixel.
void replace(std::uint32_t* d, const std::uint32_t* s, bool solid, const std::uint8_t* k,
             std::size_t n) {
  [[maybe_unused]] const VectorRoute route = vector_route();
  std::size_t i = 0;
#if defined(TOVU_AVX2)
  if (use_avx2(route)) i = oct::replace(d, s, solid, k, i, n);
#endif
#if defined(__SSE2__)
  if (route != VectorRoute::Plain) i = replace_sse2(d, s, solid, k, i, n);
#endif
  // For a solid source s points to a single pixel, so s[i] would read past it.
  for (; i < n; ++i) d[i] = replace_pixel(d[i], solid ? *s : s[i], k[i]);
}

}  // namespace

void replace_row_solid(std::span<std::uint32_t> dst, std::uint32_t src,
                       std::span<const std::uint8_t> coverage) {
  // The address of the parameter is enough, as the source is only read during this call.
  replace(dst.data(), &src, true, coverage.data(), std::min(coverage.size(), dst.size()));
}

void replace_row(std::span<std::uint32_t> dst, std::span<const std::uint32_t> src,
                 std::span<const std::uint8_t> coverage) {
  std::size_t n = std::min({coverage.size(), src.size(), dst.size()});
  // Fully covered runs are copies.
  for_each_run(coverage.first(n), [&](std::size_t start, std::size_t end, bool full) {
    // Transparent source pixels are copied as well: a source of 0 under full coverage clears the
    // target, where blend_row would leave it. The copy needs source and target rows that don't
    // overlap.
    if (full) {
      std::memcpy(dst.data() + start, src.data() + start, (end - start) * sizeof(std::uint32_t));
    } else {
      replace(dst.data() + start, src.data() + start, false, coverage.data() + start, end - start);
    }
  });
}

}  // namespace tovu_gfx::raster
