#include "tovu_gfx/raster/blend_mode_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include "tovu_gfx/raster/blend.h"

namespace tovu_gfx::raster {

namespace {

float screen(float b, float s) {
  return b + s - b * s;
}

template <BlendMode kMode>
float blend_channel_as(float cb, float cs) {
  switch (kMode) {
    case BlendMode::Multiply:
      return cb * cs;
    case BlendMode::Screen:
      return screen(cb, cs);
    case BlendMode::Overlay:
      return cb > 0.5f ? screen(cs, 2 * cb - 1) : 2 * cb * cs;
    case BlendMode::Darken:
      return std::min(cb, cs);
    case BlendMode::Lighten:
      return std::max(cb, cs);
    case BlendMode::ColorDodge:
      if (cb == 0) return 0;
      if (cs >= 1) return 1;
      return std::min(1.0f, cb / (1 - cs));
    case BlendMode::ColorBurn:
      if (cb >= 1) return 1;
      if (cs <= 0) return 0;
      return 1 - std::min(1.0f, (1 - cb) / cs);
    case BlendMode::HardLight:
      return cs > 0.5f ? screen(cb, 2 * cs - 1) : 2 * cb * cs;
    case BlendMode::SoftLight: {
      if (cs <= 0.5f) return cb - (1 - 2 * cs) * cb * (1 - cb);
      float d = cb > 0.25f ? std::sqrt(cb) : ((16 * cb - 12) * cb + 4) * cb;
      return cb + (2 * cs - 1) * (d - cb);
    }
    case BlendMode::Difference:
      return std::fabs(cb - cs);
    case BlendMode::Exclusion:
      return cb + cs - 2 * cb * cs;
    default:
      return cs;
  }
}

// Calls fn with the mode as a compile-time constant; modes that are not separable come as
// SrcOver, whose channel function is the source's colour.
template <class Fn>
decltype(auto) with_separable_mode(BlendMode mode, Fn&& fn) {
  using M = BlendMode;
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
  return with_separable_mode(mode, [&](auto m) { return blend_channel_as<m()>(cb, cs); });
}

// byte / 255 for every byte, computed by the same division the plain route makes.
const std::array<float, 256>& unit_of_byte() {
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
  float ao = da + sa - da * sa;
  std::uint32_t a = unit_to_byte(ao, 255);
  std::uint32_t out = a << 24;
  for (int shift = 16; shift >= 0; shift -= 8) {
    float dc = unit[(dst >> shift) & 0xFF];
    float sc = unit[(src >> shift) & 0xFF];
    float cb = da <= 0 ? 0 : std::min(dc / da, 1.0f);
    float cs = sa <= 0 ? 0 : std::min(sc / sa, 1.0f);
    float co = sc * (1 - da) + dc * (1 - sa) + da * sa * blend_channel_as<kMode>(cb, cs);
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
    if (k[i] == 0 || (src >> 24) == 0) continue;
    const std::uint32_t scaled = k[i] < 255 ? scale_pixel(src, k[i]) : src;
    if ((scaled >> 24) == 0) continue;
    d[i] = blend_separable_as<kMode>(unit, d[i], scaled);
  }
}

}  // namespace

void blend_separable_row(BlendMode mode, std::uint32_t* dst, const std::uint32_t* src,
                         bool solid, const std::uint8_t* coverage, std::size_t n) {
  if (mode == BlendMode::SrcOver || mode == BlendMode::Plus) {
    for (std::size_t i = 0; i < n; ++i) {
      dst[i] = blend_pixel(dst[i], src[solid ? 0 : i], coverage[i], mode);
    }
    return;
  }
  with_separable_mode(mode, [&](auto m) { row_as<m()>(dst, src, solid, coverage, n); });
}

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
    float co = sc * (1 - da) + dc * (1 - sa) + da * sa * blend_channel(mode, cb, cs);
    out |= unit_to_byte(co, a) << shift;
  }
  return out;
}

}  // namespace tovu_gfx::raster
