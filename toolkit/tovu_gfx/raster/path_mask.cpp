/*
 * Rasterizes a path without a clip and copies the coverage into a mask, paired with the device
 * position of the mask's top-left pixel. The transformed bounds are measured first, so an outline
 * over the limit returns an empty mask before any rasterizing.
 */
#include "tovu_gfx/raster/path_mask.h"

#include <cstring>

#include "tovu_gfx/raster/rasterizer.h"

namespace tovu_gfx::raster {

PathMask mask_from_path(const Path& path, const Transform& to_device) {
  if (!path.is_empty()) {
    const Rect& b = path.bounds();
    Vec2 corners[4] = {to_device.apply(b.min), to_device.apply({b.max.x, b.min.y}),
                       to_device.apply(b.max), to_device.apply({b.min.x, b.max.y})};
    Rect d = point_bounds(corners, 4);
    // A hostile outline must not make a glyph mask of gigabytes.
    if (double(d.width()) * double(d.height()) > MAX_MASK_PIXELS) {
      return {Mask::make(0, 0, {}), {0, 0}};
    }
  }
  Rasterizer rasterizer;
  // The result refers to the local rasterizer's buffer, so its bytes are copied out before
  // returning.
  const CoverageBuffer& c = rasterizer.fill_path(path, to_device, PixelRect::unbounded());
  const PixelRect& r = c.rect();
  auto w = static_cast<std::uint32_t>(r.width());
  auto h = static_cast<std::uint32_t>(r.height());
  std::vector<std::uint8_t> bytes(std::size_t{w} * h);
  if (!bytes.empty()) std::memcpy(bytes.data(), c.data().data(), bytes.size());
  return {Mask::make(w, h, std::move(bytes)), {static_cast<float>(r.x0), static_cast<float>(r.y0)}};
}

}  // namespace tovu_gfx::raster
