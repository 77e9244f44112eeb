/*
 * Computes the separable blend modes in floating point on premultiplied pixels. Colours are
 * divided by their alpha, mixed by the mode's formula, weighted by both alphas and turned back
 * into bytes no larger than the new alpha. blend_separable does this for one pixel, while
 * blend_separable_row picks the mode and the plain or SSE2 route once for a row. The formulas
 * exist in a scalar and a vector form that must give the same bytes, so a change to one, even in
 * the order of operations, has to be made in the other.
 */
#include "tovu_gfx/raster/blend_mode_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include "tovu_gfx/raster/blend.h"
#include "tovu_gfx/raster/pixel_quad.h"
#include "tovu_gfx/vector_route.h"

namespace tovu_gfx::raster {

namespace {

// Equal to 1 - (1 - b)(1 - s), so the result is no darker than either input: 0.5 and 0.5 give
// 0.75.
float screen(float b, float s) {
  return b + s - b * s;
}

// cb is the target's colour and cs the source's, both with alpha divided out and in 0..1. The mode
// is a template constant, so the switch can be settled when compiling.
template <BlendMode kMode>
float blend_channel_as(float cb, float cs) {
  switch (kMode) {
    case BlendMode::Multiply:
      return cb * cs;
    case BlendMode::Screen:
      return screen(cb, cs);
    case BlendMode::Overlay:
      // HardLight with the two colours swapped. Both branches give cs at cb 0.5, so there is no
      // step: 2 · 0.5 · cs on one side, screen(cs, 0) on the other.
      return cb > 0.5f ? screen(cs, 2 * cb - 1) : 2 * cb * cs;
    case BlendMode::Darken:
      return std::min(cb, cs);
    case BlendMode::Lighten:
      return std::max(cb, cs);
    case BlendMode::ColorDodge:
      // The order counts: a black target stays black even under a full source. The second test
      // keeps the division away from zero. For cb 0.25 and cs 0.5 the result is 0.25 / 0.5 = 0.5.
      if (cb == 0) return 0;
      if (cs >= 1) return 1;
      return std::min(1.0f, cb / (1 - cs));
    case BlendMode::ColorBurn:
      // The mirror of ColorDodge: a white target stays white even under a black source, and only
      // then is a zero cs caught before the division. For cb 0.75 and cs 0.5 the result is 1 -
      // 0.25 / 0.5 = 0.5.
      if (cb >= 1) return 1;
      if (cs <= 0) return 0;
      return 1 - std::min(1.0f, (1 - cb) / cs);
    case BlendMode::HardLight:
      return cs > 0.5f ? screen(cb, 2 * cs - 1) : 2 * cb * cs;
    case BlendMode::SoftLight: {
      // At cs 0.5 both formulas return cb unchanged.
      if (cs <= 0.5f) return cb - (1 - 2 * cs) * cb * (1 - cb);
      // The polynomial meets the square root at cb 0.25: ((4 - 12) · 0.25 + 4) · 0.25 = 0.5.
      float d = cb > 0.25f ? std::sqrt(cb) : ((16 * cb - 12) * cb + 4) * cb;
      return cb + (2 * cs - 1) * (d - cb);
    }
    case BlendMode::Difference:
      return std::fabs(cb - cs);
    case BlendMode::Exclusion:
      return cb + cs - 2 * cb * cs;
    // With the source's colour as the mix, the weighting in the callers comes down to ordinary
    // source-over.
    default:
      return cs;
  }
}

// Calls fn with the mode as a compile-time constant; modes that are not separable come as
// SrcOver, whose channel function is the source's colour.
template <class Fn>
decltype(auto) with_separable_mode(BlendMode mode, Fn&& fn) {
  using M = BlendMode;
  // A separable mode needs a case here, in blend_channel_as and in sse::blend_channels; without
  // one it is drawn as source-over.
  switch (mode) {
    case M::Multiply:
      return fn(std::integral_constant<M, M::Multiply>{});
    case M::Screen:
      return fn(std::integral_constant<M, M::Screen>{});
    case M::Overlay:
      return fn(std::integral_constant<M, M::Overlay>{});
    case M::Darken:
      return fn(std::integral_constant<M, M::Darken>{});
    case M::Lighten:
      return fn(std::integral_constant<M, M::Lighten>{});
    case M::ColorDodge:
      return fn(std::integral_constant<M, M::ColorDodge>{});
    case M::ColorBurn:
      return fn(std::integral_constant<M, M::ColorBurn>{});
    case M::HardLight:
      return fn(std::integral_constant<M, M::HardLight>{});
    case M::SoftLight:
      return fn(std::integral_constant<M, M::SoftLight>{});
    case M::Difference:
      return fn(std::integral_constant<M, M::Difference>{});
    case M::Exclusion:
      return fn(std::integral_constant<M, M::Exclusion>{});
    default:
      return fn(std::integral_constant<M, M::SrcOver>{});
  }
}

float blend_channel(BlendMode mode, float cb, float cs) {
  // The constant's value is part of its type, which is why m() can serve as a template argument
  // inside the lambda.
  return with_separable_mode(mode, [&](auto m) { return blend_channel_as<m()>(cb, cs); });
}

// byte / 255 for every byte, computed by the same division the plain route makes.
const std::array<float, 256>& unit_of_byte() {
  // Built once, on the first call. The row loops fetch the reference before they start rather than
  // for each pixel.
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (std::size_t i = 0; i < 256; ++i) t[i] = static_cast<float>(i) / 255.0f;
    return t;
  }();
  return table;
}

template <BlendMode kMode>
std::uint32_t blend_separable_as(const std::array<float, 256>& unit, std::uint32_t dst,
                                 std::uint32_t src) {
  float da = unit[dst >> 24];
  float sa = unit[src >> 24];
  // Alpha of the union: 0.5 and 0.5 give 0.75.
  float ao = da + sa - da * sa;
  std::uint32_t a = unit_to_byte(ao, 255);
  std::uint32_t out = a << 24;
  for (int shift = 16; shift >= 0; shift -= 8) {
    float dc = unit[(dst >> shift) & 0xFF];
    float sc = unit[(src >> shift) & 0xFF];
    // A transparent target has no colour to recover, so 0 stands in and the division is avoided.
    // The minimum holds back a colour byte that is larger than its alpha.
    float cb = da <= 0 ? 0 : std::min(dc / da, 1.0f);
    float cs = sa <= 0 ? 0 : std::min(sc / sa, 1.0f);
    // Three shares: source where the target is absent, target where the source is absent, and the
    // mix where both are present. With both opaque only the mix is left: Multiply of two bytes of
    // 128 gives about 64.25, stored as 64.
    float co = sc * (1 - da) + dc * (1 - sa) + da * sa * blend_channel_as<kMode>(cb, cs);
    // Capping at the new alpha keeps the pixel premultiplied despite rounding.
    out |= unit_to_byte(co, a) << shift;
  }
  return out;
}

template <BlendMode kMode>
void row_as(std::uint32_t* d, const std::uint32_t* s, bool solid, const std::uint8_t* k,
            std::size_t n) {
  const std::array<float, 256>& unit = unit_of_byte();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t src = s[solid ? 0 : i];
    // The same skips as in blend_pixel of blend.cpp, so a row and single pixels leave the same
    // targets untouched.
    if (k[i] == 0 || (src >> 24) == 0) continue;
    const std::uint32_t scaled = k[i] < 255 ? scale_pixel(src, k[i]) : src;
    if ((scaled >> 24) == 0) continue;
    d[i] = blend_separable_as<kMode>(unit, d[i], scaled);
  }
}

#if defined(__SSE2__)
// The same formulas with the three colour channels of one pixel in the lanes of one register
// (the fourth lane is computed and dropped). Every operation is the scalar one in the scalar
// order, and SSE's division, square root, min and max round as the scalar ones do, so the
// bytes come out identical.
namespace sse {

// Both inputs are already computed when this picks between them bit by bit, so an infinity or NaN
// in the lane not chosen does no harm.
__m128 select(__m128 mask, __m128 yes, __m128 no) {
  return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

__m128 screen(__m128 b, __m128 s) {
  return _mm_sub_ps(_mm_add_ps(b, s), _mm_mul_ps(b, s));
}

template <BlendMode kMode>
__m128 blend_channels(__m128 cb, __m128 cs) {
  const __m128 one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f), half = _mm_set1_ps(0.5f);
  const __m128 zero = _mm_setzero_ps();
  switch (kMode) {
    case BlendMode::Multiply:
      return _mm_mul_ps(cb, cs);
    case BlendMode::Screen:
      return screen(cb, cs);
    case BlendMode::Overlay: {
      __m128 twice = _mm_mul_ps(two, cb);
      return select(_mm_cmpgt_ps(cb, half), screen(cs, _mm_sub_ps(twice, one)),
                    _mm_mul_ps(twice, cs));
    }
    case BlendMode::Darken:
      return _mm_min_ps(cs, cb);  // cs < cb ? cs : cb, as std::min(cb, cs)
    case BlendMode::Lighten:
      return _mm_max_ps(cs, cb);  // cs > cb ? cs : cb, as std::max(cb, cs)
    case BlendMode::ColorDodge: {
      // Where cs is 1 this divides by zero; the selects then replace that lane. The later select
      // wins, so the test for a zero cb comes last here, though it is first in the scalar code.
      __m128 r = _mm_min_ps(_mm_div_ps(cb, _mm_sub_ps(one, cs)), one);
      r = select(_mm_cmpge_ps(cs, one), one, r);
      return select(_mm_cmpeq_ps(cb, zero), zero, r);
    }
    case BlendMode::ColorBurn: {
      // As in ColorDodge the selects run in reverse order of the scalar tests: a cb of 1 overrides
      // a cs of 0.
      __m128 r = _mm_sub_ps(one, _mm_min_ps(_mm_div_ps(_mm_sub_ps(one, cb), cs), one));
      r = select(_mm_cmple_ps(cs, zero), zero, r);
      return select(_mm_cmpge_ps(cb, one), one, r);
    }
    case BlendMode::HardLight: {
      __m128 twice = _mm_mul_ps(two, cs);
      return select(_mm_cmpgt_ps(cs, half), screen(cb, _mm_sub_ps(twice, one)),
                    _mm_mul_ps(_mm_mul_ps(two, cb), cs));
    }
    case BlendMode::SoftLight: {
      __m128 low = _mm_sub_ps(cb, _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(one, _mm_mul_ps(two, cs)), cb),
                                             _mm_sub_ps(one, cb)));
      __m128 poly = _mm_mul_ps(
          _mm_add_ps(
              _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(16.0f), cb), _mm_set1_ps(12.0f)), cb),
              _mm_set1_ps(4.0f)),
          cb);
      __m128 d = select(_mm_cmpgt_ps(cb, _mm_set1_ps(0.25f)), _mm_sqrt_ps(cb), poly);
      __m128 high =
          _mm_add_ps(cb, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(two, cs), one), _mm_sub_ps(d, cb)));
      // Both halves are computed for each lane, and cs decides per channel which one counts.
      return select(_mm_cmple_ps(cs, half), low, high);
    }
    case BlendMode::Difference:
      // -0.0 has only the sign bit set, so clearing that bit gives the absolute value.
      return _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(cb, cs));
    case BlendMode::Exclusion:
      return _mm_sub_ps(_mm_add_ps(cb, cs), _mm_mul_ps(_mm_mul_ps(two, cb), cs));
    default:
      return cs;
  }
}

// The colour bytes as floats byte / 255 from the table (a load is cheaper than a division),
// lanes blue, green, red and an unused 0.
__m128 unit_lanes(const std::array<float, 256>& unit, std::uint32_t p) {
  return _mm_setr_ps(unit[p & 0xFF], unit[(p >> 8) & 0xFF], unit[(p >> 16) & 0xFF], 0.0f);
}

// unit_to_byte for each lane against the cap.
__m128i to_bytes(__m128 v, __m128 cap) {
  __m128 t = _mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
  // Lanes holding NaN or values too large convert to a meaningless integer; the two masks below
  // replace it.
  __m128i whole = _mm_cvttps_epi32(t);
  __m128i capped = _mm_cvttps_epi32(cap);
  __m128 at_cap = _mm_cmpge_ps(t, cap);
  whole = _mm_or_si128(_mm_and_si128(_mm_castps_si128(at_cap), capped),
                       _mm_andnot_si128(_mm_castps_si128(at_cap), whole));
  // NaN fails the comparison, so its lane becomes 0, as in unit_to_byte.
  return _mm_and_si128(whole, _mm_castps_si128(_mm_cmpgt_ps(t, _mm_setzero_ps())));
}

template <BlendMode kMode>
std::uint32_t blend_pixel(const std::array<float, 256>& unit, std::uint32_t dst,
                          std::uint32_t src) {
  const float da = unit[dst >> 24];
  const float sa = unit[src >> 24];
  const float ao = da + sa - da * sa;
  const std::uint32_t a = unit_to_byte(ao, 255);
  const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
  const __m128 dc = unit_lanes(unit, dst), sc = unit_lanes(unit, src);
  const __m128 da4 = _mm_set1_ps(da), sa4 = _mm_set1_ps(sa);
  // One alpha serves all three channels, so an ordinary branch guards the division here, where
  // blend_four needs masks.
  const __m128 cb = da <= 0 ? zero : _mm_min_ps(_mm_div_ps(dc, da4), one);
  const __m128 cs = sa <= 0 ? zero : _mm_min_ps(_mm_div_ps(sc, sa4), one);
  const __m128 co = _mm_add_ps(
      _mm_add_ps(_mm_mul_ps(sc, _mm_sub_ps(one, da4)), _mm_mul_ps(dc, _mm_sub_ps(one, sa4))),
      _mm_mul_ps(_mm_set1_ps(da * sa), blend_channels<kMode>(cb, cs)));
  __m128i bytes = to_bytes(co, _mm_set1_ps(static_cast<float>(a)));
  // Two narrowing packs bring the lanes down to bytes with blue lowest, which matches the pixel
  // layout. The fourth lane's byte is then masked off to make room for alpha.
  bytes = _mm_packus_epi16(_mm_packs_epi32(bytes, bytes), bytes);
  return (static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes)) & 0x00FFFFFFu) | a << 24;
}

}  // namespace sse

// One channel of four pixels as floats byte / 255.
inline __m128 unit_channel(__m128i px, int shift) {
  const __m128i byte =
      _mm_and_si128(_mm_srl_epi32(px, _mm_cvtsi32_si128(shift)), _mm_set1_epi32(0xFF));
  // The same division that fills the table, so four pixels at once get the values the table would
  // give.
  return _mm_div_ps(_mm_cvtepi32_ps(byte), _mm_set1_ps(255.0f));
}

// Four pixels at a time, one channel of all four per register: the work around the divisions
// is shared four ways. Lanes whose scaled source is transparent keep the target.
template <BlendMode kMode>
__m128i blend_four(__m128i dst, __m128i src) {
  const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
  const __m128 da = unit_channel(dst, 24), sa = unit_channel(src, 24);
  const __m128i a =
      sse::to_bytes(_mm_sub_ps(_mm_add_ps(da, sa), _mm_mul_ps(da, sa)), _mm_set1_ps(255.0f));
  const __m128 cap = _mm_cvtepi32_ps(a);
  // Where an alpha is 0 the division below yields infinity or NaN; ANDing with these masks turns
  // the lane into 0, the value the scalar code picks.
  const __m128 d_some = _mm_cmpgt_ps(da, zero), s_some = _mm_cmpgt_ps(sa, zero);
  const __m128 one_da = _mm_sub_ps(one, da), one_sa = _mm_sub_ps(one, sa);
  const __m128 dasa = _mm_mul_ps(da, sa);
  __m128i out = _mm_slli_epi32(a, 24);
  // Each pass handles one channel of the four pixels and shifts its bytes back into place, capped
  // by each pixel's own new alpha.
  for (int shift = 16; shift >= 0; shift -= 8) {
    const __m128 dc = unit_channel(dst, shift), sc = unit_channel(src, shift);
    const __m128 cb = _mm_and_ps(d_some, _mm_min_ps(_mm_div_ps(dc, da), one));
    const __m128 cs = _mm_and_ps(s_some, _mm_min_ps(_mm_div_ps(sc, sa), one));
    const __m128 co = _mm_add_ps(_mm_add_ps(_mm_mul_ps(sc, one_da), _mm_mul_ps(dc, one_sa)),
                                 _mm_mul_ps(dasa, sse::blend_channels<kMode>(cb, cs)));
    out = _mm_or_si128(out, _mm_sll_epi32(sse::to_bytes(co, cap), _mm_cvtsi32_si128(shift)));
  }
  // The result for a transparent source is computed like the others and then dropped in favour of
  // the original target.
  const __m128i skip = _mm_cmpeq_epi32(Quad::alpha(src), _mm_setzero_si128());
  return _mm_or_si128(_mm_and_si128(skip, dst), _mm_andnot_si128(skip, out));
}

template <BlendMode kMode>
void row_as_sse2(std::uint32_t* d, const std::uint32_t* s, bool solid, const std::uint8_t* k,
                 std::size_t n) {
  const std::array<float, 256>& unit = unit_of_byte();
  std::size_t i = 0;
  // A solid source has only s[0], so it is spread over four lanes once instead of being loaded in
  // the loop.
  const __m128i solid4 = solid ? _mm_set1_epi32(static_cast<int>(s[0])) : _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    // Scaling by 255 leaves a pixel as it is, so every lane is scaled.
    const __m128i src = Quad::scale(solid ? solid4 : Quad::load(s + i), Quad::coverage(k + i));
    // Zero coverage scales alpha to 0, so this one test covers uncovered and transparent pixels
    // alike. If all four are skipped, the target is neither read nor written.
    const __m128i skip = _mm_cmpeq_epi32(Quad::alpha(src), _mm_setzero_si128());
    if (_mm_movemask_epi8(skip) == 0xFFFF) continue;
    Quad::store(d + i, blend_four<kMode>(Quad::load(d + i), src));
  }
  // Up to three pixels are left; they go one at a time, with the channels instead of the pixels in
  // the lanes.
  for (; i < n; ++i) {
    const std::uint32_t src = s[solid ? 0 : i];
    if (k[i] == 0 || (src >> 24) == 0) continue;
    const std::uint32_t scaled = k[i] < 255 ? scale_pixel(src, k[i]) : src;
    if ((scaled >> 24) == 0) continue;
    d[i] = sse::blend_pixel<kMode>(unit, d[i], scaled);
  }
}
#endif

}  // namespace

void blend_separable_row(BlendMode mode, std::uint32_t* dst, const std::uint32_t* src,
                         bool solid, const std::uint8_t* coverage, std::size_t n) {
  // blend_pixel does these two modes in integers and doesn't come back here, so there is no
  // recursion.
  if (mode == BlendMode::SrcOver || mode == BlendMode::Plus) {
    for (std::size_t i = 0; i < n; ++i) {
      dst[i] = blend_pixel(dst[i], src[solid ? 0 : i], coverage[i], mode);
    }
    return;
  }
#if defined(__SSE2__)
  if (vector_route() != VectorRoute::Plain) {
    // The generic lambda gives each mode its own row loop, so the mode is looked up once per row
    // and not per pixel.
    with_separable_mode(mode, [&](auto m) { row_as_sse2<m()>(dst, src, solid, coverage, n); });
    return;
  }
#endif
  with_separable_mode(mode, [&](auto m) { row_as<m()>(dst, src, solid, coverage, n); });
}

// Expects a source already scaled by coverage. Opaque white under black of alpha 128 with
// Multiply: the new alpha is 255, and each channel keeps 127 / 255 of the target, giving
// 0xFF7F7F7F.
std::uint32_t blend_separable(BlendMode mode, std::uint32_t dst, std::uint32_t src) {
  float da = static_cast<float>(dst >> 24) / 255.0f;
  float sa = static_cast<float>(src >> 24) / 255.0f;
  float ao = da + sa - da * sa;
  std::uint32_t a = unit_to_byte(ao, 255);
  std::uint32_t out = a << 24;
  for (int shift = 16; shift >= 0; shift -= 8) {
    float dc = static_cast<float>((dst >> shift) & 0xFF) / 255.0f;
    float sc = static_cast<float>((src >> shift) & 0xFF) / 255.0f;
    float cb = da <= 0 ? 0 : std::min(dc / da, 1.0f);
    float cs = sa <= 0 ? 0 : std::min(sc / sa, 1.0f);
    // Keeps the order of operations of blend_separable_as, so that both round alike; here the mode
    // is looked up for each channel.
    float co = sc * (1 - da) + dc * (1 - sa) + da * sa * blend_channel(mode, cb, cs);
    out |= unit_to_byte(co, a) << shift;
  }
  return out;
}

}  // namespace tovu_gfx::raster
