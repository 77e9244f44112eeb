#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "tovu_gfx/display/gradient.h"
#include "tovu_gfx/display/image.h"

namespace tovu_gfx::raster {

// An index folded into 0..size - 1 by the spread (size at least 1). Reflect repeats the edge
// pixel: for size 4, 0..7 gives 0 1 2 3 3 2 1 0.
inline std::uint32_t wrap_index(std::int64_t index, std::uint32_t size, SpreadMode spread) {
  const std::int64_t n = size;
  switch (spread) {
    case SpreadMode::Repeat: {
      std::int64_t m = index % n;
      return static_cast<std::uint32_t>(m < 0 ? m + n : m);
    }
    case SpreadMode::Reflect: {
      std::int64_t m = index % (2 * n);
      if (m < 0) m += 2 * n;
      return static_cast<std::uint32_t>(m >= n ? 2 * n - 1 - m : m);
    }
    default:
      return static_cast<std::uint32_t>(index < 0 ? 0 : index >= n ? n - 1 : index);
  }
}

struct ImageShader {
  std::shared_ptr<const ImageInner> image;  // kept alive for the draw
  const std::uint32_t* pixels = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  explicit ImageShader(const Image& source);

  // The wrapped pixel as premultiplied r, g, b, a, each byte / 255.
  std::array<float, 4> texel(SpreadMode spread, std::int64_t column, std::int64_t row) const;
};

}  // namespace tovu_gfx::raster
