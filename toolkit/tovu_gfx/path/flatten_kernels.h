#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tovu_gfx/path/flatten.h"

// The loops path flattening's verb walk (flatten.cpp) runs: curve points four at a time, points
// mapped ahead, small curves counted from tables. Each gives the plain loop's floats. Included
// by flatten.cpp alone, in an unnamed namespace, so that they inline into both of its builds.
namespace tovu_gfx {
namespace {

constexpr float MAX_PIECES = 65536;

#if defined(__SSE2__)
// The curve points at steps 1, 2, ... four at a time, with the plain loop's operations in its
// order (no fused multiply-add), so every coordinate is the same float. Writes every step below
// the count and up to three past it (room the caller holds), and returns the first step not
// written; out[i - 1] is the point at step i.
__m128 steps_of(std::size_t i, float step) {
  return _mm_mul_ps(_mm_set1_ps(step),
                    _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(static_cast<int>(i)),
                                                  _mm_setr_epi32(0, 1, 2, 3))));
}
void store_points(Vec2* out, __m128 x, __m128 y) {
  _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_unpacklo_ps(x, y));
  _mm_storeu_ps(reinterpret_cast<float*>(out + 2), _mm_unpackhi_ps(x, y));
}
void quad_four(Vec2* out, std::size_t i, float step, Vec2 p0, Vec2 c, Vec2 e) {
  const __m128 one = _mm_set1_ps(1), two = _mm_set1_ps(2);
  const __m128 u = steps_of(i, step);
  const __m128 mu = _mm_sub_ps(one, u);
  const __m128 w0 = _mm_mul_ps(mu, mu), w1 = _mm_mul_ps(_mm_mul_ps(two, u), mu),
               w2 = _mm_mul_ps(u, u);
  auto axis = [&](float a, float b, float d) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(w0, _mm_set1_ps(a)), _mm_mul_ps(w1, _mm_set1_ps(b))),
                      _mm_mul_ps(w2, _mm_set1_ps(d)));
  };
  store_points(out, axis(p0.x, c.x, e.x), axis(p0.y, c.y, e.y));
}
std::size_t quad_points(Vec2* out, std::size_t pieces, float step, Vec2 p0, Vec2 c, Vec2 e) {
  std::size_t i = 1;
  for (; i < pieces; i += 4) quad_four(out + i - 1, i, step, p0, c, e);
  return i;
}
void cubic_four(Vec2* out, std::size_t i, float step, Vec2 p0, Vec2 c1, Vec2 c2, Vec2 e) {
  const __m128 one = _mm_set1_ps(1), three = _mm_set1_ps(3);
  const __m128 u = steps_of(i, step);
  const __m128 mu = _mm_sub_ps(one, u);
  const __m128 w0 = _mm_mul_ps(_mm_mul_ps(mu, mu), mu);
  const __m128 w1 = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(three, mu), mu), u);
  const __m128 w2 = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(three, mu), u), u);
  const __m128 w3 = _mm_mul_ps(_mm_mul_ps(u, u), u);
  auto axis = [&](float a, float b, float c, float d) {
    __m128 sum = _mm_add_ps(_mm_mul_ps(w0, _mm_set1_ps(a)), _mm_mul_ps(w1, _mm_set1_ps(b)));
    sum = _mm_add_ps(sum, _mm_mul_ps(w2, _mm_set1_ps(c)));
    return _mm_add_ps(sum, _mm_mul_ps(w3, _mm_set1_ps(d)));
  };
  store_points(out, axis(p0.x, c1.x, c2.x, e.x), axis(p0.y, c1.y, c2.y, e.y));
}
std::size_t cubic_points(Vec2* out, std::size_t pieces, float step, Vec2 p0, Vec2 c1, Vec2 c2,
                         Vec2 e) {
  std::size_t i = 1;
  for (; i < pieces; i += 4) cubic_four(out + i - 1, i, step, p0, c1, c2, e);
  return i;
}

// t.apply on n points into out, four at a time: a * x + c * y + e and b * x + d * y + f in
// lanes, with the same operations in the same order, so the same floats. Generic vectors, so
// that the AVX2 build takes four points an instruction and the plain one two.
#if defined(__x86_64__)
__attribute__((always_inline))
#endif
inline void
map_points(const Vec2* in, Vec2* out, std::size_t n, const Transform& t) {
  using F8 = float __attribute__((vector_size(32)));
  using I8 = std::int32_t __attribute__((vector_size(32)));
  const F8 ab = {t.a, t.b, t.a, t.b, t.a, t.b, t.a, t.b};
  const F8 cd = {t.c, t.d, t.c, t.d, t.c, t.d, t.c, t.d};
  const F8 ef = {t.e, t.f, t.e, t.f, t.e, t.f, t.e, t.f};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    F8 v;
    std::memcpy(&v, in + i, sizeof v);
    const F8 xs = __builtin_shuffle(v, I8{0, 0, 2, 2, 4, 4, 6, 6});
    const F8 ys = __builtin_shuffle(v, I8{1, 1, 3, 3, 5, 5, 7, 7});
    const F8 r = (ab * xs + cd * ys) + ef;
    std::memcpy(static_cast<void*>(out + i), &r, sizeof r);
  }
  for (; i < n; ++i) out[i] = t.apply(in[i]);
}
#endif


// Curves of up to four pieces, most of a glyph's, take their count from comparisons and their
// step from a table: the square root, rounding and division of curve_pieces and the division
// for the step sat in a chain before each curve's points. The same counts, as the square root
// is correctly rounded and so never decreases.
struct SmallCounts {
  float most[4];  // most[k - 1]: the largest size curve_pieces makes k pieces or fewer
  float step[5];  // 1 / k as the plain loop works it out
};

SmallCounts make_small_counts() {
  SmallCounts s{};
  const float inf = std::numeric_limits<float>::infinity();
  for (int k = 1; k <= 4; ++k) {
    const auto kf = static_cast<float>(k);
    float v = kf * kf;
    while (std::ceil(std::sqrt(std::nextafter(v, inf))) <= kf) v = std::nextafter(v, inf);
    s.most[k - 1] = v;
  }
  for (int k = 0; k <= 4; ++k) s.step[k] = 1.0f / static_cast<float>(k);
  return s;
}

const SmallCounts SMALL_COUNTS = make_small_counts();

#if defined(__SSE2__)
// The weights of a curve of up to four pieces at steps 1 .. 4, each twice in a row so that one
// vector holds two points as x, y, x, y: worked out as the plain loop works them out.
struct SmallWeights {
  alignas(32) float quad[5][3][8];  // [pieces][weight][lane]
  alignas(32) float cubic[5][4][8];
};

SmallWeights make_small_weights() {
  SmallWeights s{};
  for (std::size_t k = 0; k <= 4; ++k) {
    const float step = SMALL_COUNTS.step[k];
    for (std::size_t i = 1; i <= 4; ++i) {
      float u = step * static_cast<float>(i);
      float mu = 1 - u;
      const float q[3] = {mu * mu, 2 * u * mu, u * u};
      const float c[4] = {mu * mu * mu, 3 * mu * mu * u, 3 * mu * u * u, u * u * u};
      for (std::size_t lane = 2 * (i - 1); lane < 2 * i; ++lane) {
        for (std::size_t j = 0; j < 3; ++j) s.quad[k][j][lane] = q[j];
        for (std::size_t j = 0; j < 4; ++j) s.cubic[k][j][lane] = c[j];
      }
    }
  }
  return s;
}

const SmallWeights SMALL_WEIGHTS = make_small_weights();

__m128 pair_of(Vec2 p) {
  return _mm_castpd_ps(_mm_load1_pd(reinterpret_cast<const double*>(&p)));
}
__m128 weights(const float* w) {
  return _mm_load_ps(w);
}

// The points at steps 1 .. 4 of a small quad, as quad_four gives them, into out[0 .. 3].
void small_quad(Vec2* out, std::size_t pieces, Vec2 p0, Vec2 c, Vec2 e) {
  const auto& w = SMALL_WEIGHTS.quad[pieces];
  const __m128 a = pair_of(p0), b = pair_of(c), d = pair_of(e);
  for (std::size_t h = 0; h < 2; ++h) {
    const __m128 v = _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(weights(w[0] + 4 * h), a), _mm_mul_ps(weights(w[1] + 4 * h), b)),
        _mm_mul_ps(weights(w[2] + 4 * h), d));
    _mm_storeu_ps(reinterpret_cast<float*>(out + 2 * h), v);
  }
}
// A small quad's count from the bits of the limits its squared length passes: 1 + their number.
constexpr std::uint8_t PIECES_OF_OVER[8] = {1, 2, 0, 3, 0, 0, 0, 4};

// A quad from the points at a, c and e, counted and written as the run of quads counts and
// writes one: its count from squared_limits `most` (most[0 .. 3] in lanes) and, when within
// most[3], its points as small_quad gives them into out[0 .. 3] and e into out[count - 1].
// Returns the count, or 0 past most[3] (and for NaN), with nothing written. Each point is read
// as one 64-bit broadcast into every pair of lanes, and the points are worked out in one generic
// vector: one instruction an operation in the AVX2 build.
#if defined(__x86_64__)
__attribute__((always_inline))
#endif
inline std::size_t
small_quad_wide(Vec2* out, const Vec2* a, const Vec2* c, const Vec2* e, __m128 most) {
  using F8 = float __attribute__((vector_size(32)));
  using D4 = double __attribute__((vector_size(32)));
  // Through a reference: a vector returned by value would change the plain build's calls.
  auto pairs = [](const Vec2* p, F8& f) {
    double bits;
    std::memcpy(&bits, p, sizeof bits);
    const D4 v = {bits, bits, bits, bits};
    std::memcpy(&f, &v, sizeof f);
  };
  F8 va, vc, ve;
  pairs(a, va);
  pairs(c, vc);
  pairs(e, ve);
  const auto a4 = __m128(__builtin_shufflevector(va, va, 0, 1, 2, 3));
  const auto c4 = __m128(__builtin_shufflevector(vc, vc, 0, 1, 2, 3));
  const auto e4 = __m128(__builtin_shufflevector(ve, ve, 0, 1, 2, 3));
  // p0 - 2 c + e, its x times x plus its y times y.
  const __m128 sd = _mm_add_ps(_mm_sub_ps(a4, _mm_add_ps(c4, c4)), e4);
  const __m128 sd2 = _mm_mul_ps(sd, sd);
  const __m128 sq = _mm_add_ss(sd2, _mm_shuffle_ps(sd2, sd2, 1));
  // Bit k: not within most[k].
  const auto over =
      static_cast<unsigned>(_mm_movemask_ps(_mm_cmpnle_ps(_mm_shuffle_ps(sq, sq, 0), most)));
  if (over & 8) return 0;
  const std::size_t pieces = PIECES_OF_OVER[over];
  if (pieces == 0) __builtin_unreachable();  // limits in order: over is 0, 1, 3 or 7
  const auto& w = SMALL_WEIGHTS.quad[pieces];
  F8 w0, w1, w2;
  std::memcpy(&w0, w[0], sizeof w0);
  std::memcpy(&w1, w[1], sizeof w1);
  std::memcpy(&w2, w[2], sizeof w2);
  const F8 v = (w0 * va + w1 * vc) + w2 * ve;
  std::memcpy(static_cast<void*>(out), &v, sizeof v);
  _mm_storel_pi(reinterpret_cast<__m64*>(out + pieces - 1), e4);
  return pieces;
}
void small_cubic(Vec2* out, std::size_t pieces, Vec2 p0, Vec2 c1, Vec2 c2, Vec2 e) {
  const auto& w = SMALL_WEIGHTS.cubic[pieces];
  const __m128 a = pair_of(p0), b = pair_of(c1), c = pair_of(c2), d = pair_of(e);
  for (std::size_t h = 0; h < 2; ++h) {
    __m128 v =
        _mm_add_ps(_mm_mul_ps(weights(w[0] + 4 * h), a), _mm_mul_ps(weights(w[1] + 4 * h), b));
    v = _mm_add_ps(v, _mm_mul_ps(weights(w[2] + 4 * h), c));
    v = _mm_add_ps(v, _mm_mul_ps(weights(w[3] + 4 * h), d));
    _mm_storeu_ps(reinterpret_cast<float*>(out + 2 * h), v);
  }
}
#endif

// At kFillTolerance the small counts come straight from the squared second difference, ahead
// of even the length's square root.
// most[k - 1]: the largest squared length q that curve_pieces(sqrt(q), scale, kFillTolerance)
// makes k pieces or fewer. The count never decreases with q, and non-negative floats order as
// their bit patterns, so a search over the patterns finds each.
std::array<float, 4> squared_limits(float scale) {
  std::array<float, 4> most{};
  for (std::size_t k = 1; k <= 4; ++k) {
    std::uint32_t lo = 0, hi = 0x7f800000;  // +0 makes 1 piece, +infinity the most
    while (hi - lo > 1) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      if (curve_pieces(std::sqrt(std::bit_cast<float>(mid)), scale, kFillTolerance) <= k) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    most[k - 1] = std::bit_cast<float>(lo);
  }
  return most;
}

const std::array<float, 4> QUAD_SQUARED = squared_limits(0.25f);
const std::array<float, 4> CUBIC_SQUARED = squared_limits(0.75f);

// Quads a chunk of a run of them holds room for at once.
constexpr std::size_t QUAD_CHUNK = 64;

#if defined(__x86_64__)
#define TOVU_FLATTEN_INLINE __attribute__((always_inline)) inline
#define TOVU_FLATTEN_LAMBDA_INLINE __attribute__((always_inline))
#else
#define TOVU_FLATTEN_INLINE inline
#define TOVU_FLATTEN_LAMBDA_INLINE
#endif


}  // namespace
}  // namespace tovu_gfx
