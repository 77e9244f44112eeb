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
  const std::array<std::uint32_t, 7> from = {
      std::bit_cast<std::uint32_t>(t.a),           std::bit_cast<std::uint32_t>(t.b),
      std::bit_cast<std::uint32_t>(t.c),           std::bit_cast<std::uint32_t>(t.d),
      std::bit_cast<std::uint32_t>(t.e),           std::bit_cast<std::uint32_t>(t.f),
      std::bit_cast<std::uint32_t>(canvas.scale())};
  if (!made_ || from != made_from_) {
    mapping_ = DeviceMapping::of(canvas);
    made_from_ = from;
    made_ = true;
  }
  return mapping_;
}

}  // namespace tovu_text::raster
