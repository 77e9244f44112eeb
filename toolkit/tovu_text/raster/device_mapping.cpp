#include "tovu_text/raster/device_mapping.h"

#include <bit>
#include <cmath>

namespace tovu_text::raster {

DeviceMapping DeviceMapping::of(const tovu_gfx::Canvas& canvas) {
  using tovu_core::geom::Transform;
  const Transform d = canvas.current_transform().then(Transform::scale(canvas.scale()));
  DeviceMapping m{d, Transform::IDENTITY, d.a, false};
  const std::optional<Transform> inverse = d.inverse();
  if (inverse) m.from_device = *inverse;
  auto finite = [](const Transform& t) {
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
           std::isfinite(t.e) && std::isfinite(t.f);
  };
  m.masks = inverse.has_value() && finite(*inverse) && finite(d) && d.b == 0 && d.c == 0 &&
            d.a > 0 && std::abs(d.a - d.d) <= 0.0001f * std::abs(d.a);
  return m;
}

const DeviceMapping& MappingMemo::of(const tovu_gfx::Canvas& canvas) {
  const tovu_core::geom::Transform t = canvas.current_transform();
  auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  // Compared field by field with the kept bits, never gathered into an array first (read back
  // wider than written on every draw).
  const float scale = canvas.scale();
  if (made_ && bits(t.a) == made_from_[0] && bits(t.b) == made_from_[1] &&
      bits(t.c) == made_from_[2] && bits(t.d) == made_from_[3] && bits(t.e) == made_from_[4] &&
      bits(t.f) == made_from_[5] && bits(scale) == made_from_[6]) {
    return mapping_;
  }
  mapping_ = DeviceMapping::of(canvas);
  made_from_ = {bits(t.a), bits(t.b), bits(t.c), bits(t.d), bits(t.e), bits(t.f), bits(scale)};
  made_ = true;
  return mapping_;
}

}  // namespace tovu_text::raster
