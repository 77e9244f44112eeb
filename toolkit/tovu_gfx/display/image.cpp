/*
 * Wraps pixmaps in shared blocks, each stamped from one process-wide counter, so equal pixels
 * wrapped twice get different ids.
 */
#include "tovu_gfx/display/image.h"

#include <atomic>

namespace tovu_gfx {

namespace {
std::atomic<std::uint64_t> NEXT_IMAGE_ID{1};
}

Image Image::from_pixmap(Pixmap pixmap) {
  auto inner = std::make_shared<ImageInner>();
  inner->pixmap = std::move(pixmap);
  // Relaxed order is enough: the atomic increment alone keeps ids distinct across threads.
  inner->id = NEXT_IMAGE_ID.fetch_add(1, std::memory_order_relaxed);
  return Image{std::move(inner)};
}

Image Image::from_rgba8(std::uint32_t width, std::uint32_t height,
                        std::span<const std::uint8_t> rgba) {
  return from_pixmap(Pixmap::from_rgba8(width, height, rgba));
}

}  // namespace tovu_gfx
