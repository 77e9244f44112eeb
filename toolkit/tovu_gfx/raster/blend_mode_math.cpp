#include "tovu_gfx/raster/blend_mode_math.h"

#include <algorithm>
#include <cmath>

#include "tovu_gfx/raster/blend.h"

namespace tovu_gfx::raster {

namespace {

float screen(float b, float s) {
  return b + s - b * s;
}

float blend_channel(BlendMode mode, float cb, float cs) {
  switch (mode) {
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

}  // namespace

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
