#include "tovu_text/raster/device_mapping.h"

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

}  // namespace tovu_text::raster
