#pragma once

#include <cstdint>
#include <span>

namespace tovu_gfx {

// A borrowed target of premultiplied ARGB pixels, rows of `stride` pixels.
struct PixmapMut {
  std::span<std::uint32_t> pixels;
  std::uint64_t stride = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // Stops the program unless `pixels` holds exactly width × height pixels.
  static PixmapMut make(std::uint32_t width, std::uint32_t height, std::span<std::uint32_t> pixels);

  std::uint32_t* row(std::uint32_t y) { return pixels.data() + y * stride; }
};

}  // namespace tovu_gfx
