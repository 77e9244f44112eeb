#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tovu_gfx {

// An owned buffer of premultiplied ARGB pixels (alpha in bits 24..31, then red, green,
// blue), rows one after another.
struct Pixmap {
  std::vector<std::uint32_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  Pixmap() = default;
  Pixmap(std::uint32_t w, std::uint32_t h) : pixels(std::size_t{w} * h, 0), width(w), height(h) {}

  // From straight RGBA bytes; stops the program unless there are width·height·4 of them.
  static Pixmap from_rgba8(std::uint32_t width, std::uint32_t height,
                           std::span<const std::uint8_t> rgba);
};

// One straight-alpha RGBA colour as a premultiplied pixel, rounding to nearest.
constexpr std::uint32_t premultiply_rgba8(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                          std::uint8_t a) {
  auto mul = [a](std::uint8_t c) { return (std::uint32_t{c} * a + 127) / 255; };
  return std::uint32_t{a} << 24 | mul(r) << 16 | mul(g) << 8 | mul(b);
}

}  // namespace tovu_gfx
