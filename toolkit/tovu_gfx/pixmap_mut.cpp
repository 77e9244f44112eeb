/*
 * Wraps a caller's pixel span as a drawing target with no gap between rows.
 */
#include "tovu_gfx/pixmap_mut.h"

#include <fmt/format.h>

#include "tovu_gfx/stop.h"

namespace tovu_gfx {

PixmapMut PixmapMut::make(std::uint32_t width, std::uint32_t height,
                          std::span<std::uint32_t> pixels) {
  // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits.
  std::uint64_t expected = std::uint64_t{width} * height;
  if (pixels.size() != expected) {
    stop_program(fmt::format("PixmapMut::new needs width * height = {} pixels, got {}", expected,
                             pixels.size()));
  }
  return PixmapMut{pixels, width, width, height};
}

}  // namespace tovu_gfx
