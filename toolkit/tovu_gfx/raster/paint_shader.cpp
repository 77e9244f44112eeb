/*
 * Prepares a paint for a drawing command, then fills rows of pixels from it. PaintShader::make
 * inverts the transform and picks a variant: nothing, one solid pixel, a gradient or an image.
 * shade_row dispatches on that variant, and gradients and images map each pixel centre back
 * through the stored inverse. Gradient rows first hold position bits, which the ramp replaces with
 * pixels in the same buffer. A gradient's lists are borrowed from a GradientStorage in make and
 * returned by give_back, which must follow the last row because it leaves the shader as None.
 */
#include "tovu_gfx/raster/paint_shader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "tovu_gfx/vector_route.h"

namespace tovu_gfx::raster {

namespace {

constexpr float TWO_PI = 2 * std::numbers::pi_v<float>;

float clamp01(float v) {
  return v > 0 ? (v < 1 ? v : 1) : 0;
}  // NaN gives 0

bool all_finite(const Transform& t) {
  return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
         std::isfinite(t.e) && std::isfinite(t.f);
}

// Saturating floor; NaN gives 0. Truncates and steps down, avoiding a libm call per sample.
std::int64_t floor_i64(float v) {
  if (std::isnan(v)) return 0;
  // The limit lies well inside the int64 range (about ±9.2e18), so the cast below is defined and
  // neither the step down nor a caller's + 1 can overflow.
  constexpr float limit = 4.0e18f;
  if (v <= -limit) return static_cast<std::int64_t>(-limit);
  if (v >= limit) return static_cast<std::int64_t>(limit);
  auto t = static_cast<std::int64_t>(v);
  // The cast drops the fraction towards zero: -1.5 gives -1, which is above -1.5 and so steps down
  // to -2, while -2.0 stays -2.
  return static_cast<float>(t) > v ? t - 1 : t;
}

// Alpha is multiplied in before rounding, so no colour byte can exceed the alpha byte: full red at
// alpha 0.5 rounds 127.5 to 128 in both.
std::uint32_t solid_color_pixel(const Color& c, float opacity) {
  float alpha = clamp01(c.a) * clamp01(opacity);
  auto byte = [](float v) { return static_cast<std::uint32_t>(std::round(v * 255)); };
  return byte(alpha) << 24 | byte(clamp01(c.r) * alpha) << 16 | byte(clamp01(c.g) * alpha) << 8 |
         byte(clamp01(c.b) * alpha);
}

// Folds a raw position into 0..1. For 1.25, Repeat gives 0.25, Reflect gives 2 - 1.25 = 0.75 and
// Pad gives 1. An infinity becomes NaN under Repeat or Reflect, and NaN ends as 0.
float spread_position(float t, SpreadMode spread) {
  switch (spread) {
    case SpreadMode::Repeat:
      t = t - std::floor(t);
      break;
    case SpreadMode::Reflect: {
      float m = std::fmod(t, 2.0f);
      if (m < 0) m += 2;
      t = m > 1 ? 2 - m : m;
      break;
    }
    default:
      t = std::clamp(t, 0.0f, 1.0f);
      break;
  }
  return std::isnan(t) ? 0 : t;
}

// The geometry must not be Degenerate, for which the last std::get would throw; shade_gradient
// handles that case before calling this.
float raw_position(const shader::GradientGeometry& g, Vec2 p) {
  if (const auto* l = std::get_if<shader::Linear>(&g)) {
    Vec2 q = p - l->start;
    return (q.x * l->direction.x + q.y * l->direction.y) * l->inverse_length2;
  }
  if (const auto* r = std::get_if<shader::Radial>(&g)) {
    Vec2 q = p - r->center;
    return std::sqrt(q.x * q.x + q.y * q.y) * r->inverse_radius;
  }
  const auto& a = std::get<shader::Angular>(g);
  float m = std::fmod(std::atan2(p.y - a.center.y, p.x - a.center.x) - a.start_angle, TWO_PI);
  // fmod keeps the sign of its first argument, so an angle before the start is lifted by one turn:
  // -π/2 becomes 3π/2, which is position 0.75.
  if (m < 0) m += TWO_PI;
  return m / TWO_PI;
}

// The sum is made in double so that the half is not lost before the one rounding to float.
Vec2 centre(std::uint32_t x, std::size_t i, std::int32_t y) {
  return {static_cast<float>(static_cast<double>(x) + static_cast<double>(i) + 0.5),
          static_cast<float>(static_cast<double>(y) + 0.5)};
}

shader::GradientGeometry gradient_geometry(const GradientKind& kind) {
  if (const auto* l = std::get_if<LinearGradient>(&kind)) {
    Vec2 d = l->end - l->start;
    float length2 = d.x * d.x + d.y * d.y;
    // The negated comparison also catches NaN. Coinciding ends or an overflowed length become
    // Degenerate here, which avoids dividing by zero below.
    if (!(length2 > 0) || !std::isfinite(length2)) return shader::Degenerate{};
    // The direction is not normalised, so the squared length does the scaling: from (0, 0) to (10,
    // 0), a point at x = 5 gives 5 · 10 / 100 = 0.5.
    return shader::Linear{l->start, d, 1 / length2};
  }
  if (const auto* r = std::get_if<RadialGradient>(&kind)) {
    if (!(r->radius > 0) || !std::isfinite(r->radius)) return shader::Degenerate{};
    return shader::Radial{r->center, 1 / r->radius};
  }
  const auto& a = std::get<AngularGradient>(kind);
  return shader::Angular{a.center, a.start_angle};
}

#if defined(__x86_64__)
// The positions of a padded linear gradient eight pixels a step, as the loop below computes
// each (the same f32 operations in the same order, centres through f64), written as bits.
// Returns how many it wrote.
__attribute__((target("avx2"))) std::size_t linear_pad_positions(const shader::Linear& l,
                                                                 const Transform& m,
                                                                 std::uint32_t x, std::int32_t y,
                                                                 std::span<std::uint32_t> out) {
  const float cy = static_cast<float>(static_cast<double>(y) + 0.5);
  // y is fixed for the row, so these products are made once. The sums below must keep their order,
  // because float addition is not associative.
  const __m256 cx_term = _mm256_set1_ps(m.c * cy), cy_term = _mm256_set1_ps(m.d * cy);
  const __m256 a = _mm256_set1_ps(m.a), b = _mm256_set1_ps(m.b);
  const __m256 e = _mm256_set1_ps(m.e), f = _mm256_set1_ps(m.f);
  const __m256 sx = _mm256_set1_ps(l.start.x), sy = _mm256_set1_ps(l.start.y);
  const __m256 dx = _mm256_set1_ps(l.direction.x), dy = _mm256_set1_ps(l.direction.y);
  const __m256 inv = _mm256_set1_ps(l.inverse_length2);
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  const __m256d steps_lo = _mm256_setr_pd(0.5, 1.5, 2.5, 3.5);
  const __m256d steps_hi = _mm256_setr_pd(4.5, 5.5, 6.5, 7.5);
  std::size_t i = 0;
  for (; i + 8 <= out.size(); i += 8) {
    const __m256d base = _mm256_set1_pd(static_cast<double>(x) + static_cast<double>(i));
    // Four doubles narrow to four floats, so eight centres need two halves; _mm256_set_m128 takes
    // the upper half first.
    const __m256 cx = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_add_pd(base, steps_hi)),
                                      _mm256_cvtpd_ps(_mm256_add_pd(base, steps_lo)));
    const __m256 px = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a, cx), cx_term), e);
    const __m256 py = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(b, cx), cy_term), f);
    const __m256 qx = _mm256_sub_ps(px, sx), qy = _mm256_sub_ps(py, sy);
    __m256 t = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(qx, dx), _mm256_mul_ps(qy, dy)), inv);
    // clamp(t, 0, 1), NaN to 0; -0 stays -0 as the comparisons leave it.
    t = _mm256_blendv_ps(t, one, _mm256_cmp_ps(one, t, _CMP_LT_OQ));
    t = _mm256_blendv_ps(t, zero, _mm256_cmp_ps(t, zero, _CMP_LT_OQ));
    // Both ordered comparisons are false for NaN, so it passes through the blends unchanged and is
    // cleared to 0 by this mask.
    t = _mm256_andnot_ps(_mm256_cmp_ps(t, t, _CMP_UNORD_Q), t);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.data() + i), _mm256_castps_si256(t));
  }
  // This is a multiple of eight: for 20 pixels it is 16, and the caller's scalar loop does the
  // other four.
  return i;
}
#endif

// Computes the row's positions into `out`, then has the ramp turn them into pixels in place. Two
// shortcuts avoid most of the lookups: a row with a single position resolves it once, and a row
// whose positions match the cached ones copies the cached pixels.
void shade_gradient(shader::Gradient& g, std::uint32_t x, std::int32_t y,
                    std::span<std::uint32_t> out) {
  if (out.empty()) return;
  if (std::holds_alternative<shader::Degenerate>(g.geometry)) {
    const RampStop& s = g.ramp.stops.back();
    std::fill(out.begin(), out.end(), pack_premultiplied(s.r, s.g, s.b, s.a));
    return;
  }
  const std::size_t n = out.size();
  std::size_t i = 0;
#if defined(__x86_64__)
  const auto* linear = std::get_if<shader::Linear>(&g.geometry);
  if (linear && g.ramp.spread == SpreadMode::Pad && vector_route() == VectorRoute::Avx2) {
    i = linear_pad_positions(*linear, g.inverse, x, y, out);
  }
#endif
  for (; i < n; ++i) {
    float t =
        spread_position(raw_position(g.geometry, g.inverse.apply(centre(x, i, y))), g.ramp.spread);
    // Stored as bits because `out` also carries the positions; the comparisons below are therefore
    // bitwise, and 0 and -0 count as different.
    out[i] = std::bit_cast<std::uint32_t>(t);
  }
  const bool uniform =
      std::all_of(out.begin(), out.end(), [&](std::uint32_t v) { return v == out[0]; });
  // An unrotated vertical linear gradient lands here, since its position depends on y alone. The
  // caches are left as they were, so they still describe the row that filled them.
  if (uniform) {
    g.ramp.resolve_positions(out.first(1));
    std::fill(out.begin() + 1, out.end(), out[0]);
    return;
  }
  // The comparison fails on different lengths too, so row_cache holds exactly n pixels here. An
  // unrotated horizontal gradient hits this on each row of equal extent after the first.
  if (std::ranges::equal(g.t_cache, out)) {
    std::memcpy(out.data(), g.row_cache.data(), n * sizeof(std::uint32_t));
    return;
  }
  // The positions must be saved before resolve_positions overwrites them with pixels.
  g.t_cache.assign(out.begin(), out.end());
  g.ramp.resolve_positions(out);
  g.row_cache.assign(out.begin(), out.end());
}

// A stored pixel as unpacking and packing would give it: colour bytes capped at alpha.
std::uint32_t cap_to_alpha(std::uint32_t p) {
  // For example 0x80FF4020 becomes 0x80804020: red is cut to the alpha 0x80, and the other two are
  // already below it.
  std::uint32_t a = p >> 24;
  std::uint32_t r = std::min((p >> 16) & 0xFF, a);
  std::uint32_t g = std::min((p >> 8) & 0xFF, a);
  std::uint32_t b = std::min(p & 0xFF, a);
  return a << 24 | r << 16 | g << 8 | b;
}

// cap_to_alpha over a row; four pixels at a time where SSE2 is there (every x86-64 has it).
void cap_row_to_alpha(const std::uint32_t* src, std::span<std::uint32_t> out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i alpha_byte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; i + 4 <= out.size(); i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i a = _mm_srli_epi32(p, 24);
    a = _mm_or_si128(a, _mm_slli_epi32(a, 8));
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));  // alpha in the three colour bytes
    // The minimum is taken byte by byte; the top byte is compared with 0xFF, so alpha itself
    // passes unchanged.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + i),
                     _mm_min_epu8(p, _mm_or_si128(a, alpha_byte)));
  }
#endif
  for (; i < out.size(); ++i) out[i] = cap_to_alpha(src[i]);
}

// Whole-pixel offsets small enough that pixel centres and their images stay exact in f32.
constexpr float kExactOffset = 4194304.0f;  // 2^22

// The offsets of an inverse map that only moves by whole pixels, or none.
std::optional<std::array<std::int64_t, 2>> whole_pixel_offsets(const Transform& t) {
  if (t.a != 1 || t.b != 0 || t.c != 0 || t.d != 1) return std::nullopt;
  for (float v : {t.e, t.f}) {
    // The negated test rejects NaN as well as large offsets, and the trunc test rejects fractions
    // such as 2.5.
    if (!(std::fabs(v) <= kExactOffset) || std::trunc(v) != v) return std::nullopt;
  }
  return std::array<std::int64_t, 2>{static_cast<std::int64_t>(t.e),
                                     static_cast<std::int64_t>(t.f)};
}

// Nearest samples under a whole-pixel translation: one source row, columns by offset; the
// stored pixels are copied where they lie inside the image and wrapped only outside it.
bool shade_translated(const shader::Image& s, std::uint32_t x, std::int32_t y,
                      std::span<std::uint32_t> out) {
  const auto offsets = whole_pixel_offsets(s.inverse);
  if (!offsets) return false;
  const std::int64_t first = std::int64_t{x} + (*offsets)[0];
  // Floats below 2^23 can hold halves, so a centre under 2^22 moved by at most 2^22 keeps its
  // exact column. Beyond that the plain loop could round differently, so this declines before
  // writing anything to `out`.
  if (static_cast<float>(x) + static_cast<float>(out.size()) > kExactOffset ||
      std::fabs(static_cast<float>(y)) > kExactOffset) {
    return false;
  }
  const ImageShader& img = s.image;
  const std::uint32_t row = wrap_index(std::int64_t{y} + (*offsets)[1], img.height, s.spread);
  const std::uint32_t* src = img.pixels + std::size_t{row} * img.width;
  const std::int64_t n = static_cast<std::int64_t>(out.size());
  // Index i reads source column first + i, so the image covers i from -first up to width - first.
  // With first = -3, width 4 and n = 10, that is 3 up to but not including 7.
  const std::int64_t inside_from = std::clamp<std::int64_t>(-first, 0, n);
  const std::int64_t inside_to = std::clamp<std::int64_t>(std::int64_t{img.width} - first, 0, n);
  for (std::int64_t i = 0; i < n; ++i) {
    if (i == inside_from && inside_from < inside_to) {
      cap_row_to_alpha(src + (first + i), out.subspan(std::size_t(i), std::size_t(inside_to - i)));
      // The loop's own increment moves on to inside_to. The test for a non-empty span above
      // matters: with an empty one, i would step back and repeat forever.
      i = inside_to - 1;
      continue;
    }
    out[std::size_t(i)] = cap_to_alpha(src[wrap_index(first + i, img.width, s.spread)]);
  }
  return true;
}

// Chooses the cheapest way that fits: a row copy for whole-pixel shifts, stored pixels for other
// nearest samples at full opacity, and float components for the rest. The route argument affects
// only the first.
void shade_image(const shader::Image& s, std::uint32_t x, std::int32_t y,
                 std::span<std::uint32_t> out, ImageRoute route) {
  const ImageShader& img = s.image;
  if (!s.smooth && s.opacity >= 1 && route == ImageRoute::Fast && shade_translated(s, x, y, out)) {
    return;
  }
  if (!s.smooth && s.opacity >= 1) {
    // Nearest samples at full opacity are the stored pixels themselves.
    for (std::size_t i = 0; i < out.size(); ++i) {
      Vec2 p = s.inverse.apply(centre(x, i, y));
      std::uint32_t column = wrap_index(floor_i64(p.x), img.width, s.spread);
      std::uint32_t row = wrap_index(floor_i64(p.y), img.height, s.spread);
      out[i] = cap_to_alpha(img.pixels[std::size_t{row} * img.width + column]);
    }
    return;
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    Vec2 p = s.inverse.apply(centre(x, i, y));
    std::array<float, 4> c;
    if (!s.smooth) {
      c = img.texel(s.spread, floor_i64(p.x), floor_i64(p.y));
    } else {
      // Texel centres lie at halves, so after this shift the floor names the left texel and the
      // fraction weighs the right one: p.x = 2.75 gives u = 2.25, column 2 and fx = 0.25.
      float u = p.x - 0.5f;
      float v = p.y - 0.5f;
      float fu = std::floor(u);
      float fv = std::floor(v);
      std::int64_t i0 = floor_i64(u);
      std::int64_t j0 = floor_i64(v);
      float fx = u - fu;
      float fy = v - fv;
      // Each neighbour is wrapped on its own, so at an edge Repeat blends the last column with the
      // first, while Pad blends the edge texel with itself.
      auto t00 = img.texel(s.spread, i0, j0);
      auto t10 = img.texel(s.spread, i0 + 1, j0);
      auto t01 = img.texel(s.spread, i0, j0 + 1);
      auto t11 = img.texel(s.spread, i0 + 1, j0 + 1);
      for (int k = 0; k < 4; ++k) {
        c[k] =
            (1 - fy) * ((1 - fx) * t00[k] + fx * t10[k]) + fy * ((1 - fx) * t01[k] + fx * t11[k]);
      }
    }
    if (s.opacity < 1) {
      // The components are premultiplied, so alpha and colour are all scaled by the same factor.
      for (float& v : c) v *= s.opacity;
    }
    out[i] = pack_premultiplied(c[0], c[1], c[2], c[3]);
  }
}

}  // namespace

GradientStorage::StopBits GradientStorage::StopBits::of(const RampStop& s) {
  return {std::bit_cast<std::uint32_t>(s.r), std::bit_cast<std::uint32_t>(s.g),
          std::bit_cast<std::uint32_t>(s.b), std::bit_cast<std::uint32_t>(s.a),
          std::bit_cast<std::uint32_t>(s.offset)};
}

std::optional<Transform> invert(const Transform& t) {
  float det = t.a * t.d - t.b * t.c;
  if (det == 0 || std::isnan(det)) return std::nullopt;
  // A scale of 2 with e = 10 has determinant 4 and inverts to a scale of 0.5 with e = (0 - 2 · 10)
  // / 4 = -5.
  Transform r{t.d / det,
              -t.b / det,
              -t.c / det,
              t.a / det,
              (t.c * t.f - t.d * t.e) / det,
              (t.b * t.e - t.a * t.f) / det};
  // A tiny nonzero determinant can still overflow a quotient to infinity.
  if (!all_finite(r)) return std::nullopt;
  return r;
}

PaintShader PaintShader::make(const Paint& paint, const Transform& transform,
                              const Rect& paint_box) {
  // This storage starts empty, so no table is reused, and the shader keeps the lists for itself.
  GradientStorage fresh;
  return make(paint, transform, paint_box, fresh);
}

PaintShader PaintShader::make(const Paint& paint, const Transform& transform, const Rect& paint_box,
                              GradientStorage& storage) {
  std::optional<Transform> inverse = invert(transform);
  // Here and below, {} builds the None variant, so a paint that cannot be mapped draws nothing.
  // This applies to solid colours too.
  if (!inverse) return {};
  if (const Color* c = std::get_if<Color>(&paint.source)) {
    return {shader::Solid{solid_color_pixel(*c, paint.opacity)}};
  }
  if (const Gradient* g = std::get_if<Gradient>(&paint.source)) {
    GradientRamp lists;
    lists.stops = std::move(storage.stops);
    std::optional<GradientRamp> ramp = GradientRamp::make(*g, paint.opacity, std::move(lists));
    if (!ramp) return {};
    // The table is a function of the stops alone: equal bits, equal table.
    ramp->table = std::move(storage.table);
    // The size test is needed besides the key: an early return below drops the table taken from
    // storage but leaves table_key behind, so a matching key alone does not prove that the table
    // is there.
    if (!(ramp->table_ok && ramp->table.size() == GradientRamp::TABLE_SIZE &&
          std::ranges::equal(storage.table_key, ramp->stops, {}, {},
                             GradientStorage::StopBits::of))) {
      ramp->table.clear();
    }
    Transform to_gradient = *inverse;
    if (g->relative) {
      float w = paint_box.max.x - paint_box.min.x;
      float h = paint_box.max.y - paint_box.min.y;
      if (w * h == 0) return {};
      // Applied after the device-to-user inverse, this maps the paint box to the unit square: for
      // a box from x = 20 to 60, user x = 30 gives 30/40 - 20/40 = 0.25.
      to_gradient = to_gradient.then(
          Transform{1 / w, 0, 0, 1 / h, -paint_box.min.x / w, -paint_box.min.y / h});
      if (!all_finite(to_gradient)) return {};
    }
    shader::Gradient out;
    out.ramp = std::move(*ramp);
    out.t_cache = std::move(storage.t_cache);
    // Only the capacity is wanted. The cached pixels belong to an earlier ramp, and equal
    // positions would otherwise bring back its colours.
    out.t_cache.clear();
    out.row_cache = std::move(storage.row_cache);
    out.row_cache.clear();
    out.geometry = gradient_geometry(g->kind);
    out.inverse = to_gradient;
    return {std::move(out)};
  }
  const ImagePattern& pattern = std::get<ImagePattern>(paint.source);
  if (!pattern.image.inner || pattern.image.width() == 0 || pattern.image.height() == 0) return {};
  std::optional<Transform> pattern_inverse = invert(pattern.transform);
  if (!pattern_inverse) return {};
  // The order matters: device pixels go to user space first, then through the pattern's inverse to
  // image pixels.
  Transform to_image = inverse->then(*pattern_inverse);
  if (!all_finite(to_image)) return {};
  // Opacity is clamped, so a value above 1 counts as full opacity in shade_image and NaN becomes
  // 0.
  return {shader::Image{ImageShader(pattern.image), to_image, clamp01(paint.opacity),
                        pattern.spread, pattern.smooth}};
}

void shade_image_row(const shader::Image& s, std::uint32_t x, std::int32_t y,
                     std::span<std::uint32_t> out, ImageRoute route) {
  shade_image(s, x, y, out, route);
}

void PaintShader::give_back(GradientStorage& storage) {
  auto* g = std::get_if<shader::Gradient>(&kind);
  if (!g) return;
  // The key is read from the stops before they are moved out. Without a full table the key is
  // emptied, and as a ramp has at least one stop, an empty key matches none.
  if (g->ramp.table.size() == GradientRamp::TABLE_SIZE) {
    storage.table_key.resize(g->ramp.stops.size());
    std::ranges::transform(g->ramp.stops, storage.table_key.begin(),
                           GradientStorage::StopBits::of);
  } else {
    storage.table_key.clear();
  }
  storage.stops = std::move(g->ramp.stops);
  storage.table = std::move(g->ramp.table);
  storage.t_cache = std::move(g->t_cache);
  storage.row_cache = std::move(g->row_cache);
  // The lists are gone, so the shader must stop being a gradient; a later shade_row writes zeros.
  kind = shader::None{};
}

void PaintShader::shade_row(std::uint32_t x, std::int32_t y, std::span<std::uint32_t> out) {
  if (auto* g = std::get_if<shader::Gradient>(&kind)) {
    shade_gradient(*g, x, y, out);
  } else if (const auto* img = std::get_if<shader::Image>(&kind)) {
    shade_image(*img, x, y, out, ImageRoute::Fast);
  } else {
    // solid_pixel has a value for both None and Solid, the two variants that reach this branch.
    std::fill(out.begin(), out.end(), solid_pixel().value_or(0));
  }
}

std::optional<std::uint32_t> PaintShader::solid_pixel() const {
  if (std::holds_alternative<shader::None>(kind)) return 0;
  if (const auto* s = std::get_if<shader::Solid>(&kind)) return s->pixel;
  return std::nullopt;
}

// A gradient or image gives no value, which differs from 0, so it counts as drawing even if its
// pixels all turn out transparent.
bool PaintShader::draws_nothing() const {
  return solid_pixel() == std::optional<std::uint32_t>(0);
}

}  // namespace tovu_gfx::raster
