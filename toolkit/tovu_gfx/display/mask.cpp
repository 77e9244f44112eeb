#include "tovu_gfx/display/mask.h"

#include <atomic>
#include <cstring>

#include "tovu_gfx/raster/rasterizer.h"
#include "tovu_gfx/stop.h"

namespace tovu_gfx {

namespace {
std::atomic<std::uint64_t> NEXT_MASK_ID{1};
}

Mask Mask::make(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> coverage) {
  if (coverage.size() != std::uint64_t{width} * height) {
    stop_program("coverage length does not match the mask size");
  }
  auto inner = std::make_shared<MaskInner>();
  inner->coverage = std::move(coverage);
  inner->width = width;
  inner->height = height;
  inner->id = NEXT_MASK_ID.fetch_add(1, std::memory_order_relaxed);
  return Mask{std::move(inner)};
}

PathMask Mask::from_path(const Path& path, const Transform& to_device) {
  if (!path.is_empty()) {
    const Rect& b = path.bounds();
    Vec2 corners[4] = {to_device.apply(b.min), to_device.apply({b.max.x, b.min.y}),
                       to_device.apply(b.max), to_device.apply({b.min.x, b.max.y})};
    Rect d = point_bounds(corners, 4);
    // A hostile outline must not make a glyph mask of gigabytes.
    if (double(d.width()) * double(d.height()) > MAX_MASK_PIXELS) {
      return {make(0, 0, {}), {0, 0}};
    }
  }
  raster::Rasterizer rasterizer;
  const raster::CoverageBuffer& c =
      rasterizer.fill_path(path, to_device, raster::PixelRect::unbounded());
  const raster::PixelRect& r = c.rect();
  auto w = static_cast<std::uint32_t>(r.width());
  auto h = static_cast<std::uint32_t>(r.height());
  std::vector<std::uint8_t> bytes(std::size_t{w} * h);
  if (!bytes.empty()) std::memcpy(bytes.data(), c.data().data(), bytes.size());
  return {make(w, h, std::move(bytes)), {static_cast<float>(r.x0), static_cast<float>(r.y0)}};
}

}  // namespace tovu_gfx
