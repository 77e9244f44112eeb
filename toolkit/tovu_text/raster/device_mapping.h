#pragma once
// From a canvas's logical coordinates to device pixels, for one draw call.

#include <array>
#include <cmath>
#include <cstdint>

#include "tovu_core/geom/transform.h"
#include "tovu_gfx/display/canvas.h"

namespace tovu_text::raster {

// std::round for a float without the library call (the x86-64 baseline has no rounding
// instruction, and placing glyphs rounds twice per glyph): halves away from zero; signed
// zeros, infinities and NaN as std::round gives them.
inline float round_half_away(float x) {
  const float a = std::fabs(x);
  if (!(a < 8388608.0f)) return x;  // from 2^23 on every float is whole
  float t = static_cast<float>(static_cast<std::int32_t>(a));
  if (a - t >= 0.5f) t += 1.0f;
  return std::copysign(t, x);
}

struct DeviceMapping {
  tovu_core::geom::Transform to_device;
  tovu_core::geom::Transform from_device;
  float pixel_scale = 1;  // the x scale of to_device
  // Only a uniform positive scale plus translation keeps cached masks exact.
  bool masks = false;

  static DeviceMapping of(const tovu_gfx::Canvas& canvas);
};

// DeviceMapping::of for one draw call after another: a frame draws hundreds of layouts under a
// handful of transforms, and making a mapping (an inverse among it) costs more than placing a
// short label's glyphs. Made again whenever a bit of the transform or the scale differs.
class MappingMemo {
 public:
  const DeviceMapping& of(const tovu_gfx::Canvas& canvas);
  // The bits of the transform and scale the last mapping was made from.
  const std::array<std::uint32_t, 7>& made_from() const { return made_from_; }

 private:
  std::array<std::uint32_t, 7> made_from_{};
  DeviceMapping mapping_;
  bool made_ = false;
};

}  // namespace tovu_text::raster
