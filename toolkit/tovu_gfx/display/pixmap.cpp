#include "tovu_gfx/display/pixmap.h"

#include <fmt/format.h>

#include "tovu_gfx/stop.h"

namespace tovu_gfx {

Pixmap Pixmap::from_rgba8(std::uint32_t width, std::uint32_t height,
                          std::span<const std::uint8_t> rgba) {
  // In 64 bits the product of two u32 and 4 can only overflow past any real byte count.
  std::uint64_t pixels = std::uint64_t{width} * height;
  std::uint64_t expected = pixels > (UINT64_MAX >> 2) ? UINT64_MAX : pixels * 4;
  if (rgba.size() != expected) {
    stop_program(fmt::format("from_rgba8 needs width * height * 4 = {} bytes, got {}", expected,
                             rgba.size()));
  }
  Pixmap p;
  p.width = width;
  p.height = height;
  p.pixels.resize(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* c = rgba.data() + 4 * i;
    p.pixels[i] = premultiply_rgba8(c[0], c[1], c[2], c[3]);
  }
  return p;
}

}  // namespace tovu_gfx
