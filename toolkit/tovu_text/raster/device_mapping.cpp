/*
 * Derives a canvas's logical-to-device transform and its inverse, and decides whether glyph masks
 * can be used under it. The memo keeps one result and compares the raw inputs before computing
 * another.
 */
#include "tovu_text/raster/device_mapping.h"

#include <bit>
#include <cmath>

namespace tovu_text::raster {

DeviceMapping DeviceMapping::of(const tovu_gfx::Canvas& canvas) {
  using tovu_core::geom::Transform;
  const Transform d = canvas.current_transform().then(Transform::scale(canvas.scale()));
  // from_device stays the identity when d has no inverse; masks is false in that case, so check it
  // before relying on from_device.
  DeviceMapping m{d, Transform::IDENTITY, d.a, false};
  const std::optional<Transform> inverse = d.inverse();
  if (inverse) m.from_device = *inverse;
  auto finite = [](const Transform& t) {
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
           std::isfinite(t.e) && std::isfinite(t.f);
  };
  // Rotation, skew and mirroring are ruled out, and the tolerance is relative: at an x scale of 2
  // the y scale may differ by 0.0002.
  m.masks = inverse.has_value() && finite(*inverse) && finite(d) && d.b == 0 && d.c == 0 &&
            d.a > 0 && std::abs(d.a - d.d) <= 0.0001f * std::abs(d.a);
  return m;
}

// The reference points at the memo's own mapping, which a later call with another transform
// overwrites.
const DeviceMapping& MappingMemo::of(const tovu_gfx::Canvas& canvas) {
  const tovu_core::geom::Transform t = canvas.current_transform();
  auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  // Bits, not values: -0 and NaN map apart from 0 and from each other's last answer.
  const std::array<std::uint32_t, 7> from{bits(t.a), bits(t.b), bits(t.c),           bits(t.d),
                                          bits(t.e), bits(t.f), bits(canvas.scale())};
  if (made_ && from == made_from_) return mapping_;
  mapping_ = DeviceMapping::of(canvas);
  made_from_ = from;
  made_ = true;
  return mapping_;
}

}  // namespace tovu_text::raster
