#include <cstdint>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tovu_gfx/path/flatten.h"
#include "tovu_gfx/vector_route.h"

namespace tovu_gfx {

#if defined(__x86_64__)
namespace {

// The first points' bounds four points a vector, in lanes x, y, x, y: returns the points
// taken, a multiple of 16, with lo and hi folded to two points' lanes.
__attribute__((target("avx2"))) std::size_t bounds_avx2(const Vec2* points, std::size_t n,
                                                        __m128& lo, __m128& hi) {
  const float inf = std::numeric_limits<float>::infinity();
  __m256 lo0 = _mm256_set1_ps(inf), hi0 = _mm256_set1_ps(-inf);
  __m256 lo1 = lo0, lo2 = lo0, lo3 = lo0, hi1 = hi0, hi2 = hi0, hi3 = hi0;
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const float* f = reinterpret_cast<const float*>(points + i);
    const __m256 a = _mm256_loadu_ps(f), b = _mm256_loadu_ps(f + 8), c = _mm256_loadu_ps(f + 16),
                 d = _mm256_loadu_ps(f + 24);
    lo0 = _mm256_min_ps(a, lo0);
    hi0 = _mm256_max_ps(a, hi0);
    lo1 = _mm256_min_ps(b, lo1);
    hi1 = _mm256_max_ps(b, hi1);
    lo2 = _mm256_min_ps(c, lo2);
    hi2 = _mm256_max_ps(c, hi2);
    lo3 = _mm256_min_ps(d, lo3);
    hi3 = _mm256_max_ps(d, hi3);
  }
  // The running bounds hold numbers or infinities only, so the folds take no NaN.
  const __m256 l = _mm256_min_ps(_mm256_min_ps(lo0, lo1), _mm256_min_ps(lo2, lo3));
  const __m256 h = _mm256_max_ps(_mm256_max_ps(hi0, hi1), _mm256_max_ps(hi2, hi3));
  lo = _mm_min_ps(_mm256_castps256_ps128(l), _mm256_extractf128_ps(l, 1));
  hi = _mm_max_ps(_mm256_castps256_ps128(h), _mm256_extractf128_ps(h, 1));
  return i;
}
}  // namespace
#endif

Rect polyline_bounds(const Vec2* points, std::size_t n, BoundsRoute route) {
#if defined(__SSE2__)
  if (route != BoundsRoute::Plain && n >= 2) {
    // Lanes x, y, x, y. minps and maxps give their second operand when the first is NaN, and
    // the running bounds start at infinities, so a NaN coordinate never replaces a number.
    const float inf = std::numeric_limits<float>::infinity();
    __m128 lo = _mm_set1_ps(inf), hi = _mm_set1_ps(-inf);
    std::size_t i = 0;
#if defined(__x86_64__)
    if (route == BoundsRoute::Best && n >= 16 && vector_route() == VectorRoute::Avx2) {
      i = bounds_avx2(points, n, lo, hi);
    }
#endif
    if (i == 0 && n >= 16) {
      // Four running bounds, so that each min and max waits on one a quarter as often.
      __m128 lo1 = lo, lo2 = lo, lo3 = lo, hi1 = hi, hi2 = hi, hi3 = hi;
      for (; i + 8 <= n; i += 8) {
        const float* f = reinterpret_cast<const float*>(points + i);
        const __m128 a = _mm_loadu_ps(f), b = _mm_loadu_ps(f + 4), c = _mm_loadu_ps(f + 8),
                     d = _mm_loadu_ps(f + 12);
        lo = _mm_min_ps(a, lo);
        hi = _mm_max_ps(a, hi);
        lo1 = _mm_min_ps(b, lo1);
        hi1 = _mm_max_ps(b, hi1);
        lo2 = _mm_min_ps(c, lo2);
        hi2 = _mm_max_ps(c, hi2);
        lo3 = _mm_min_ps(d, lo3);
        hi3 = _mm_max_ps(d, hi3);
      }
      lo = _mm_min_ps(_mm_min_ps(lo, lo1), _mm_min_ps(lo2, lo3));
      hi = _mm_max_ps(_mm_max_ps(hi, hi1), _mm_max_ps(hi2, hi3));
    }
    for (; i + 2 <= n; i += 2) {
      const __m128 v = _mm_loadu_ps(reinterpret_cast<const float*>(points + i));
      lo = _mm_min_ps(v, lo);
      hi = _mm_max_ps(v, hi);
    }
    if (i < n) {
      const __m128 v = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(points + i)));
      const __m128 v2 = _mm_movelh_ps(v, v);
      lo = _mm_min_ps(v2, lo);
      hi = _mm_max_ps(v2, hi);
    }
    lo = _mm_min_ps(lo, _mm_movehl_ps(lo, lo));
    hi = _mm_max_ps(hi, _mm_movehl_ps(hi, hi));
    float l[4], h[4];
    _mm_storeu_ps(l, lo);
    _mm_storeu_ps(h, hi);
    // An axis with no number at all keeps its infinities: point_bounds says NaN there.
    if (l[0] <= h[0] && l[1] <= h[1]) return Rect{{l[0], l[1]}, {h[0], h[1]}};
  }
#endif
  return point_bounds(points, n);
}

}  // namespace tovu_gfx
