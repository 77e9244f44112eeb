#include "tovu_gfx/path/flatten.h"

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

}  // namespace

#if defined(__x86_64__)
namespace {
bool has_avx2();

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
    if (route == BoundsRoute::Best && n >= 16 && has_avx2()) i = bounds_avx2(points, n, lo, hi);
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

std::size_t curve_pieces(float second_difference, float scale, float tolerance) {
  float n = std::ceil(std::sqrt(second_difference * scale / tolerance));
  if (std::isnan(n)) return 0;
  return static_cast<std::size_t>(std::clamp(n, 1.0f, MAX_PIECES));
}

namespace {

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
bool has_avx2() {
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return avx2;
}
#define TOVU_FLATTEN_INLINE __attribute__((always_inline)) inline
#define TOVU_FLATTEN_LAMBDA_INLINE __attribute__((always_inline))
#else
#define TOVU_FLATTEN_INLINE inline
#define TOVU_FLATTEN_LAMBDA_INLINE
#endif

}  // namespace

void Polylines::flatten(const Path& path, const Transform& t, float tol) {
  if (!path.data) return;
#if defined(__x86_64__)
  if (!plain_curves && has_avx2()) {
    flatten_avx2(path, t, tol);
    return;
  }
#endif
  if (plain_curves) {
    flatten_body<true>(path, t, tol);
  } else {
    flatten_body<false>(path, t, tol);
  }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void Polylines::flatten_avx2(const Path& path, const Transform& t,
                                                             float tol) {
  flatten_body<false, true>(path, t, tol);
}
#else
void Polylines::flatten_avx2(const Path& path, const Transform& t, float tol) {
  flatten_body<false>(path, t, tol);
}
#endif

template <bool Plain, bool Wide>
TOVU_FLATTEN_INLINE void Polylines::flatten_body(const Path& path, const Transform& t, float tol) {
  const auto& verbs = path.verbs();
  const auto& pts = path.points();
  // The optimised route reads points mapped ahead; the plain one maps each as it goes.
  const Vec2* src = pts.data();
  bool mapped = false;
#if defined(__SSE2__)
  if (!Plain) {
    if (mapped_.size() < pts.size()) mapped_.resize(pts.size());
    map_points(pts.data(), mapped_.data(), pts.size(), t);
    src = mapped_.data();
    mapped = true;
  }
#endif
  auto map = [&](Vec2 p) { return mapped ? p : t.apply(p); };
  std::size_t s = points.size();
  std::size_t next = 0;
  Vec2 p0{};
  auto count_pieces = [&](float second_difference, float scale, std::size_t& pieces, float& step) {
    const float size = second_difference * scale / tol;
    const SmallCounts& small = SMALL_COUNTS;
    if (!Plain && size >= 0 && size <= small.most[3]) {
      pieces = 1 + std::size_t{size > small.most[0]} + std::size_t{size > small.most[1]} +
               std::size_t{size > small.most[2]};
      if (points.size() + pieces > point_budget) pieces = 1;
      step = small.step[pieces];
      return;
    }
    pieces = curve_pieces(second_difference, scale, tol);
    if (points.size() + pieces > point_budget) pieces = 1;
    step = 1.0f / static_cast<float>(pieces);
  };
  const bool by_square = !Plain && tol == kFillTolerance;
  // The same count and step from a squared length within most[3].
  auto count_squared = [&](float q, const std::array<float, 4>& most, std::size_t& pieces,
                           float& step) {
    pieces = 1 + std::size_t{q > most[0]} + std::size_t{q > most[1]} + std::size_t{q > most[2]};
    if (points.size() + pieces > point_budget) pieces = 1;
    step = SMALL_COUNTS.step[pieces];
  };
  auto end_subpath = [&](bool closed) {
    if (s < points.size()) subpaths.push_back({s, points.size(), closed});
    s = points.size();
  };
  // One quad from its control and end points; p0 is the start and becomes the end.
  auto add_quad = [&](const Vec2* p) TOVU_FLATTEN_LAMBDA_INLINE {
    Vec2 c = map(p[0]);
    Vec2 e = map(p[1]);
    std::size_t pieces;
    float step;
    const Vec2 sd = p0 - 2.0f * c + e;
    const float q = sd.x * sd.x + sd.y * sd.y;
    if (by_square && q <= QUAD_SQUARED[3]) {
      count_squared(q, QUAD_SQUARED, pieces, step);
    } else {
      count_pieces(std::sqrt(q), 0.25f, pieces, step);
    }
#if defined(__SSE2__)
    if (!Plain && pieces <= 4) {
      // Small glyph curves: four points from weights worked out ahead, all four stored and
      // the steps before the end kept (one point, the end, when the count is 0).
      const std::size_t count = std::max<std::size_t>(pieces, 1);
      Vec2* out = points.room_for(4);
      small_quad(out, pieces, p0, c, e);
      out[count - 1] = e;
      points.keep(count);
      p0 = e;
      return;
    }
#endif
    // Steps 1 .. pieces - 1, then the end point (alone when the count is 0).
    const std::size_t count = std::max<std::size_t>(pieces, 1);
    // out[i - 1] is the point at step i; the vector loop writes up to three past the end.
    Vec2* out = points.room_for(count + 3);
    std::size_t i = 1;
#if defined(__SSE2__)
    if (!Plain) i = quad_points(out, pieces, step, p0, c, e);
#endif
    for (; i < pieces; ++i) {
      float u = step * static_cast<float>(i);
      float mu = 1 - u;
      float w0 = mu * mu, w1 = 2 * u * mu, w2 = u * u;
      out[i - 1] = {w0 * p0.x + w1 * c.x + w2 * e.x, w0 * p0.y + w1 * c.y + w2 * e.y};
    }
    out[count - 1] = e;
    points.keep(count);
    p0 = e;
  };
  const PathVerb* const verb_data = verbs.data();
  const std::size_t verb_count = verbs.size();
  for (std::size_t vi = 0; vi < verb_count; ++vi) {
    const PathVerb v = verb_data[vi];
    std::size_t n = point_count(v);
    if (next + n > pts.size()) path_points_exhausted(next + n, pts.size());
    const Vec2* p = src + next;
    next += n;
    switch (v) {
      case PathVerb::Move:
        end_subpath(false);
        p0 = map(p[0]);
        points.push_back(p0);
        break;
      case PathVerb::Line:
        p0 = map(p[0]);
        points.push_back(p0);
        break;
      case PathVerb::Quad: {
#if defined(__SSE2__)
        if constexpr (Wide) {
          if (!by_square) {
            add_quad(p);
            break;
          }
          // This quad and those right after it, QUAD_CHUNK at most a time: room for four points
          // each held once a chunk, the run's end found as it comes. Each quad's start is the
          // point before its control point, the run's first start held apart.
          const std::size_t quad_limit = vi + (pts.size() - (next - 2)) / 2;
          const __m128 most = _mm_loadu_ps(QUAD_SQUARED.data());
          const Vec2* q = p;
          for (;;) {
            const std::size_t bound = std::min({verb_count, quad_limit, vi + QUAD_CHUNK});
            if (points.size() + 4 * (bound - vi) > point_budget) {
              add_quad(q);
              q += 2;
              ++vi;
            } else {
              Vec2* const start = points.room_for(4 * (bound - vi));
              Vec2* out = start;
              const Vec2 first = p0;
              const Vec2* start_of = &first;
              for (; vi < bound && verb_data[vi] == PathVerb::Quad; ++vi, q += 2) {
                const std::size_t pieces = small_quad_wide(out, start_of, q, q + 1, most);
                if (pieces == 0) break;
                out += pieces;
                start_of = q + 1;
              }
              points.keep(static_cast<std::size_t>(out - start));
              p0 = *start_of;
              if (vi < bound && verb_data[vi] == PathVerb::Quad) {
                // A larger quad.
                add_quad(q);
                q += 2;
                ++vi;
              }
            }
            if (vi >= quad_limit || vi >= verb_count || verb_data[vi] != PathVerb::Quad) break;
          }
          --vi;
          next = static_cast<std::size_t>(q - src);
          break;
        } else if (!Plain && by_square) {
          // This quad and those right after it, most of a glyph's outline, without going round
          // the switch: room for four points each is held once for the run, and its small
          // quads' points go straight in, with no test per quad of the room or the budget.
          std::size_t end = vi + 1;
          while (end < verb_count && verb_data[end] == PathVerb::Quad) ++end;
          // Quads past the path's points are left to the verb loop, which stops there.
          end = std::min(end, vi + (pts.size() - (next - 2)) / 2);
          const Vec2* q = p;
          while (vi < end) {
            const std::size_t left = end - vi;
            if (points.size() + 4 * left > point_budget) {
              add_quad(q);
              q += 2;
              ++vi;
              continue;
            }
            Vec2* const start = points.room_for(4 * left);
            Vec2* out = start;
            for (; vi < end; ++vi, q += 2) {
              const Vec2 c = q[0], e = q[1];
              const Vec2 sd = p0 - 2.0f * c + e;
              const float sq = sd.x * sd.x + sd.y * sd.y;
              if (!(sq <= QUAD_SQUARED[3])) break;
              const std::size_t pieces = 1 + std::size_t{sq > QUAD_SQUARED[0]} +
                                         std::size_t{sq > QUAD_SQUARED[1]} +
                                         std::size_t{sq > QUAD_SQUARED[2]};
              small_quad(out, pieces, p0, c, e);
              out[pieces - 1] = e;
              out += pieces;
              p0 = e;
            }
            points.keep(static_cast<std::size_t>(out - start));
            if (vi < end) {
              // A larger quad.
              add_quad(q);
              q += 2;
              ++vi;
            }
          }
          --vi;
          next = static_cast<std::size_t>(q - src);
          break;
        }
#endif
        add_quad(p);
        break;
      }
      case PathVerb::Cubic: {
        Vec2 c1 = map(p[0]);
        Vec2 c2 = map(p[1]);
        Vec2 e = map(p[2]);
        const Vec2 sa = p0 - 2.0f * c1 + c2, sb = c1 - 2.0f * c2 + e;
        const float qa = sa.x * sa.x + sa.y * sa.y, qb = sb.x * sb.x + sb.y * sb.y;
        std::size_t pieces;
        float step;
        // Of two numbers the larger square root is the larger one's.
        if (by_square && qa <= CUBIC_SQUARED[3] && qb <= CUBIC_SQUARED[3]) {
          count_squared(std::max(qa, qb), CUBIC_SQUARED, pieces, step);
        } else {
          count_pieces(std::fmax(std::sqrt(qa), std::sqrt(qb)), 0.75f, pieces, step);
        }
#if defined(__SSE2__)
        if (!Plain && pieces <= 4) {
          const std::size_t count = std::max<std::size_t>(pieces, 1);
          Vec2* out = points.room_for(4);
          small_cubic(out, pieces, p0, c1, c2, e);
          out[count - 1] = e;
          points.keep(count);
          p0 = e;
          break;
        }
#endif
        const std::size_t count = std::max<std::size_t>(pieces, 1);
        Vec2* out = points.room_for(count + 3);
        std::size_t i = 1;
#if defined(__SSE2__)
        if (!Plain) i = cubic_points(out, pieces, step, p0, c1, c2, e);
#endif
        for (; i < pieces; ++i) {
          float u = step * static_cast<float>(i);
          float mu = 1 - u;
          float w0 = mu * mu * mu, w1 = 3 * mu * mu * u, w2 = 3 * mu * u * u, w3 = u * u * u;
          out[i - 1] = {w0 * p0.x + w1 * c1.x + w2 * c2.x + w3 * e.x,
                        w0 * p0.y + w1 * c1.y + w2 * c2.y + w3 * e.y};
        }
        out[count - 1] = e;
        points.keep(count);
        p0 = e;
        break;
      }
      case PathVerb::Close:
      default:
        end_subpath(true);
        break;
    }
  }
  end_subpath(false);
}

}  // namespace tovu_gfx
